// Small functions on points of the plane, shared by the symbol model, its views and the glyph conversion.
#pragma once

// Euclidean distance between two points.
double PointDistance(double x1, double y1, double x2, double y2);
// Angle of the direction from the first point to the second, in (-pi, pi].
double PointAngle(double x1, double y1, double x2, double y2);
// Rounds to the nearest integer value, halves away from zero.
double RoundHalfAway(double x);
// Turns (x, y) about (cx, cy) by `angle` radians, in place.
void RotateAboutPoint(double angle, double cx, double cy, double& x, double& y);
// How far the path P1 -> P2 -> P3 turns at P2, in [-pi, pi]; 0 when a leg is shorter than 1e-8.
double TurnAngle(double x1, double y1, double x2, double y2, double x3, double y3);
// Slope of the line through two points.
double LineSlope(double x1, double y1, double x2, double y2);
