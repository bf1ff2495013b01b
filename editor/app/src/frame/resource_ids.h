// The editor's resource, command, control and string ids, as its resources and code share them.
#pragma once

#include "corvane/base/types.h"

// Frames and document templates (menu, accelerators and template strings share the id).
inline constexpr UINT IDR_MAINFRAME = 128;
// Windows looks a resource up by type and id together, so a number has to be unique only among
// resources of the same type.
inline constexpr UINT IDR_BITMAP_DOCUMENT = 129;
inline constexpr UINT IDR_SYMBOL_DOCUMENT = 195;

// Toolbars, with the pictures of the same ids, and the pictures that replace theirs.
inline constexpr UINT IDR_START_BAR = 149;
inline constexpr UINT IDR_BITMAP_STAGE_BAR = 151;
inline constexpr UINT IDR_SYMBOL_STAGE_BAR = 155;
inline constexpr UINT IDR_LINE_WIDTH_BAR = 132;
inline constexpr UINT IDR_SYMBOL_EDIT_BAR = 141;
inline constexpr UINT IDR_HINTING_BAR = 223;
inline constexpr UINT IDB_HINTING_BMP_SHOWN = 225;
inline constexpr UINT IDB_HINTING_BMP_HIDDEN = 226;
inline constexpr UINT IDB_EDIT_FILL_CONTROLS = 228;
inline constexpr UINT IDB_EDIT_FILL_NO_CONTROLS = 229;
// This pair runs the other way from the fill pair above: there the picture with controls has the
// lower number, here the higher. Adding 1 to switch pictures would work for one pair only.
inline constexpr UINT IDB_EDIT_CONTROLS = 232;
inline constexpr UINT IDB_EDIT_NO_CONTROLS = 231;
// This number is far from the ink pen's 203, so the two pictures cannot be reached from a common
// base.
inline constexpr UINT IDB_LINE_WIDTH_BACKGROUND_PEN = 998;
inline constexpr UINT IDB_LINE_WIDTH_INK_PEN = 203;
// The Image Size dialog's chain, whole while proportions are kept, broken when not.
inline constexpr UINT IDI_PROPORTION_KEPT = 198;
inline constexpr UINT IDI_PROPORTION_FREE = 199;
// The splash window's pictures.
inline constexpr UINT IDB_SPLASH = 273;
inline constexpr UINT IDB_SPLASH_STRIP = 274;

// Dialogs.
inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_ROTATE = 170;
inline constexpr UINT IDD_MARGINS = 171;
inline constexpr UINT IDD_IMAGE_SIZE = 197;
inline constexpr UINT IDD_PATH_PARAMETERS = 242;
inline constexpr UINT IDD_NEW_BITMAP = 191;
inline constexpr UINT IDD_OUTLINE_BAR = 200;
// The layout for this id is built in code by VectorizeTemplate, so its controls are changed there.
inline constexpr UINT IDD_VECTORIZE_PROGRESS = 241;
inline constexpr UINT IDD_SPLASH = 251;
// FontTemplate builds this one in code in the same way.
inline constexpr UINT IDD_FONT_PROGRESS = 277;
inline constexpr UINT IDD_SEPARATION_FACTOR = 233;
inline constexpr UINT IDD_CONTOUR_DIRECTION = 234;
inline constexpr UINT IDD_TESTING = 258;

// Controls.
inline constexpr int IDC_ABOUT_TEXT = 1076;
inline constexpr int IDC_ABOUT_ICON = 1077;
// Height and width of the new bitmap are 994 and 991, while the Image Size dialog has 992 and 993
// in between. The wrong pair is easily picked by number.
inline constexpr int IDC_NEW_HEIGHT = 994;
inline constexpr int IDC_NEW_WIDTH = 991;
inline constexpr int IDC_OUTLINE_VIEW_MODE = 1066;
// The vectorisation window's template and its OnInitDialog both use this id; subclassing finds the
// bar only while they agree.
inline constexpr int IDC_PROGRESS_BAR = 989;
inline constexpr int IDC_PROGRESS_TITLE = 1055;
inline constexpr int IDC_PROGRESS_PERCENT = 1056;
// The nine stage ids follow stage order here but their numbers do not (1029, 1060, 1069, 1057 and
// so on). Code has to go through the kCellIds table and cannot add a stage number to a base.
inline constexpr int IDC_STAGE_LINES = 1029;
inline constexpr int IDC_STAGE_SYMBOL = 1060;
inline constexpr int IDC_STAGE_GUIDELINES = 1069;
inline constexpr int IDC_STAGE_STEMS = 1057;
inline constexpr int IDC_STAGE_X_STEMS = 1058;
inline constexpr int IDC_STAGE_Y_STEMS = 1059;
inline constexpr int IDC_STAGE_CURVE_GUIDELINES = 1061;
inline constexpr int IDC_STAGE_GRID = 1062;
inline constexpr int IDC_STAGE_IN_GRID = 1063;
// Control ids need to be unique only within one dialog. This number and the next are used again by
// the Testing dialog's left and top fields.
inline constexpr int IDC_FONT_PROGRESS_TEXT = 1064;
inline constexpr int IDC_FONT_PROGRESS_AREA = 1065;
inline constexpr int IDC_SPLASH_PICTURE = 1067;
// The same number as IDC_STRAIGHT_FACTOR, which is harmless while the two controls sit in
// different dialogs.
inline constexpr int IDC_SEPARATION_FACTOR = 1035;
inline constexpr int IDC_DIRECTION_CW = 1053;
inline constexpr int IDC_DIRECTION_CCW = 1054;
inline constexpr int IDC_TESTING_LEFT = 1064;
inline constexpr int IDC_TESTING_TOP = 1065;
// The numbers run left, top, bottom, right, so bottom comes before right.
inline constexpr int IDC_TESTING_BOTTOM = 1066;
inline constexpr int IDC_TESTING_RIGHT = 1067;
// Image Size.
inline constexpr int IDC_SIZE_ICON = 990;
inline constexpr int IDC_SIZE_HEIGHT = 992;
inline constexpr int IDC_SIZE_WIDTH = 993;
// Shares 1029 with the first stage cell of the vectorisation window.
inline constexpr int IDC_SIZE_FILE_SIZE = 1029;
inline constexpr int IDC_SIZE_WIDTH_PERCENT = 1037;
inline constexpr int IDC_SIZE_HEIGHT_PERCENT = 1038;
// Shares 1046 with IDC_STRAIGHT_IGNORE of the Path Parameters group.
inline constexpr int IDC_SIZE_PROPORTION = 1046;
// Margins and Rotate.
inline constexpr int IDC_MARGIN_BOTTOM = 995;
inline constexpr int IDC_MARGIN_LEFT = 996;
inline constexpr int IDC_MARGIN_TOP = 1016;
inline constexpr int IDC_MARGIN_RIGHT = 1019;
inline constexpr int IDC_MARGINS_OK = 1043;
inline constexpr int IDC_PREVIEW_FRAME = 1015;
// The number for 0 degrees stands apart from 1012 to 1014, so the four choices are not one
// continuous range and an angle cannot be turned into an id by arithmetic.
inline constexpr int IDC_ROTATE_0 = 997;
inline constexpr int IDC_ROTATE_90 = 1012;
inline constexpr int IDC_ROTATE_180 = 1013;
inline constexpr int IDC_ROTATE_270 = 1014;
// The two flip ids lie between the margin ids 1016 and 1019, so a range over either group would
// catch members of the other.
inline constexpr int IDC_FLIP_HORIZONTAL = 1017;
inline constexpr int IDC_FLIP_VERTICAL = 1018;
// Path Parameters.
inline constexpr int IDC_STRAIGHT_FACTOR = 1035;
inline constexpr int IDC_FIT_FACTOR = 1036;
inline constexpr int IDC_STRAIGHT_IGNORE = 1046;
inline constexpr int IDC_FIT_DEFAULT = 1047;
// From here to the end of the group the ids are UINT like the commands, not int like the dialog
// controls above.
inline constexpr UINT ID_LINE_WIDTH_COMBO = 977;
inline constexpr UINT ID_LINE_WIDTH_ROOM = 981;
inline constexpr UINT ID_LINE_WIDTH_GAP = 978;
inline constexpr UINT ID_LINE_WIDTH_READ = 980;
inline constexpr UINT ID_SYMBOL_EDIT_ROOM = 40002;

// Commands.
inline constexpr UINT ID_FILE_MRU_FILE4 = 0xE113;
// Most commands lie from 0x8000 (32768) upwards, the range MFC sets aside for an application's own
// commands. Menus, accelerators and toolbars send these numbers in WM_COMMAND, so two commands
// must not share one.
inline constexpr UINT ID_ZOOM_IN = 32774;
inline constexpr UINT ID_ZOOM_OUT = 32775;
inline constexpr UINT ID_CONNECT_PIXELS = 32777;
inline constexpr UINT ID_SPLIT_PATH = 32792;
inline constexpr UINT ID_TOGGLE_CURVE = 32794;
inline constexpr UINT ID_STRAIGHT_LINE = 32803;
inline constexpr UINT ID_FREE_HAND_LINE = 32804;
inline constexpr UINT ID_ERASER = 32807;
inline constexpr UINT ID_RECALCULATE_HINTING = 32811;
inline constexpr UINT ID_CREATE_INKMARK = 32812;
inline constexpr UINT ID_ADVANCED_EDITING = 32814;
inline constexpr UINT ID_NEXT_STAGE = 32822;
inline constexpr UINT ID_PREVIOUS_STAGE = 32826;
inline constexpr UINT ID_SCANNER = 32836;
inline constexpr UINT ID_ACQUIRE = 32837;
inline constexpr UINT ID_SELECT_SOURCE = 32838;
inline constexpr UINT ID_AUTO_CROP = 32841;
inline constexpr UINT ID_CROP = 32842;
inline constexpr UINT ID_INVERT = 32843;
inline constexpr UINT ID_ROTATE = 32844;
inline constexpr UINT ID_MARGINS = 32845;
inline constexpr UINT ID_EDIT_PATH = 32849;
inline constexpr UINT ID_DELETE_PATH = 32850;
inline constexpr UINT ID_DELETE_CONTOUR = 32851;
inline constexpr UINT ID_NEW_CONTOUR = 32852;
inline constexpr UINT ID_TOGGLE_BLACK_WHITE = 32853;
inline constexpr UINT ID_SHOW_BMP = 32866;
inline constexpr UINT ID_BMP_EDITING_TOOLBAR = 32869;
inline constexpr UINT ID_BMP_STAGE_TOOLBAR = 32870;
inline constexpr UINT ID_SYMBOL_EDIT_TOOLBAR = 32874;
inline constexpr UINT ID_SYMBOL_STAGE_TOOLBAR = 32875;
inline constexpr UINT ID_TILE_VERTICAL = 32876;
inline constexpr UINT ID_TILE_HORIZONTAL = 32877;
inline constexpr UINT ID_CASCADE = 32878;
inline constexpr UINT ID_IMAGE_SIZE = 32881;
inline constexpr UINT ID_REVERT_TO_OUTLINE = 32889;
inline constexpr UINT ID_HINTING_TOOLBAR = 32890;
inline constexpr UINT ID_CREATE_ISSUER_CERTIFICATE = 32916;
inline constexpr UINT ID_USE_ISSUER_CERTIFICATE = 32917;
inline constexpr UINT ID_UPDATE_CERTIFICATE_IN_FILES = 32918;
inline constexpr UINT ID_SHOW_TRACED_OUTLINES = 32922;
inline constexpr UINT ID_VIEWS_MONITOR = 32929;
// The menu's check of the views monitor is asked for under this id, which nothing sends.
inline constexpr UINT ID_VIEWS_MONITOR_CHECK = 32895;
inline constexpr UINT ID_DUMP_PREVIEW = 32909;
inline constexpr UINT ID_REBUILD_PREVIEW = 32911;
inline constexpr UINT ID_TESTING = 32912;
inline constexpr UINT ID_SAVE_TRUETYPE = 32921;
inline constexpr UINT ID_THICKEN = 32930;
inline constexpr UINT ID_THIN = 32931;
inline constexpr UINT ID_SELECT_X509_CERTIFICATE = 32936;
inline constexpr UINT ID_SET_SIGNABLE_DATA = 32937;
inline constexpr UINT ID_UPDATE_INKMARK_PROPERTIES = 32938;
inline constexpr UINT ID_DUPLICATE_INKMARK = 32939;
// The commands from here on have low numbers, in the same region as dialog controls and strings.
// Control notifications also arrive as WM_COMMAND, so a new id here should be checked against the
// controls too.
inline constexpr UINT ID_PREVIEW_FILL_SEPARATION = 968;
inline constexpr UINT ID_SELECT_PRIVATE_KEY_FILE = 971;
inline constexpr UINT ID_SHOW_POINTS = 966;
inline constexpr UINT ID_REFRESH_SCREEN = 965;
inline constexpr UINT ID_ZOOM_ONE_TO_ONE = 967;
inline constexpr UINT ID_UNDO = 969;
inline constexpr UINT ID_PATH_PARAMETERS = 970;
inline constexpr UINT ID_REDO = 961;
// 1040 to 1051 has gaps at 1043, 1046 and 1047, which dialog controls already use.
inline constexpr UINT ID_HIDE_CONTROLS = 1040;
inline constexpr UINT ID_SHOW_FILL = 1041;
inline constexpr UINT ID_HORIZONTAL_HINTING = 1048;
inline constexpr UINT ID_VERTICAL_HINTING = 1049;
inline constexpr UINT ID_HORIZONTAL_GUIDELINES = 1050;
inline constexpr UINT ID_VERTICAL_GUIDELINES = 1051;

// The bitmap view's tool cursors (its zoom cursors are the symbol view's).
inline constexpr UINT IDC_ADJUST = 106;
inline constexpr UINT IDC_BACKGROUND_PENCIL = 146;
inline constexpr UINT IDC_PENCIL = 147;
inline constexpr UINT IDC_MOVE = 159;
inline constexpr UINT IDC_CROP = 162;
inline constexpr UINT IDC_ROTATE = 163;
inline constexpr UINT IDC_ERASER = 250;

// Status panes.
inline constexpr UINT ID_INDICATOR_SIZE = 40007;
inline constexpr UINT ID_INDICATOR_IMAGE = 40008;
inline constexpr UINT ID_INDICATOR_WORLD = 1001;
inline constexpr UINT ID_INDICATOR_SCREEN = 999;
inline constexpr UINT ID_INDICATOR_ZOOM = 40006;

// The symbol view's tool cursors.
inline constexpr UINT IDC_ZOOM_IN_CURSOR = 164;
inline constexpr UINT IDC_ZOOM_OUT_CURSOR = 165;
inline constexpr UINT IDC_TOGGLE_CURSOR = 179;
inline constexpr UINT IDC_SPLIT_CURSOR = 180;
inline constexpr UINT IDC_EDIT_CURSOR = 181;
inline constexpr UINT IDC_DELETE_PATH_CURSOR = 183;
// The "over" cursors have no fixed distance from their plain ones: split is 180 and 184, delete
// path 183 and 185, toggle 179 and 186. Each has to be named explicitly.
inline constexpr UINT IDC_SPLIT_OVER_CURSOR = 184;
inline constexpr UINT IDC_DELETE_PATH_OVER_CURSOR = 185;
inline constexpr UINT IDC_TOGGLE_OVER_CURSOR = 186;
inline constexpr UINT IDC_DRAG_CURSOR = 187;
inline constexpr UINT IDC_DELETE_CONTOUR_CURSOR = 188;
inline constexpr UINT IDC_DELETE_CONTOUR_OVER_CURSOR = 189;
inline constexpr UINT IDC_NEW_CONTOUR_CURSOR = 190;
inline constexpr UINT IDC_JUNCTION_CURSOR = 227;

// Messages of the string table.
inline constexpr UINT IDS_SIZE_OUT_OF_RANGE = 4;
inline constexpr UINT IDS_DELETE_CONTOUR = 110;
inline constexpr UINT IDS_REGION_TOO_BIG = 286;
inline constexpr UINT IDS_ZOOM_MINIMUM = 962;
inline constexpr UINT IDS_SYMBOL_EMPTY = 964;
inline constexpr UINT IDS_TOO_MANY_CONTOURS = 972;
inline constexpr UINT IDS_TOO_FEW_PATHS = 975;
inline constexpr UINT IDS_ZOOM_LIMIT_WITH_BITMAP = 982;
// OnAcquire shows this with OK and Cancel and closes the scanner on OK, so the wording has to suit
// those two answers.
inline constexpr UINT IDS_CLOSE_SCANNER = 973;
inline constexpr UINT IDS_ZOOM_LIMIT = 988;
inline constexpr UINT IDS_BITMAP_EMPTY = 40003;
inline constexpr UINT IDS_TOO_MANY_POINTS = 40016;
inline constexpr UINT IDS_TOO_SMALL_TO_CROP = 40004;
inline constexpr UINT IDS_CROPPING_CONTINUE = 40005;
inline constexpr UINT IDS_NOT_BMP = 40014;
inline constexpr UINT IDS_NOT_BLACK_WHITE = 40015;
inline constexpr UINT IDS_PREVIEW_TOO_COMPLEX_SYMBOL = 40017;
inline constexpr UINT IDS_PREVIEW_TOO_COMPLEX_BITMAP = 40018;
// Shown in place of updating the files when a system certificate has been imported.
inline constexpr UINT IDS_X509_EDITOR_CERTIFICATE = 40019;
// The last three lie within 0xE000 to 0xEFFF, the range MFC keeps for the framework's own ids, so
// new strings of the editor belong below it.
inline constexpr UINT IDS_TEMP_FILE = 61252;
inline constexpr UINT IDS_NO_STATUS_BAR = 61253;
inline constexpr UINT IDS_NO_TOOLBAR = 61254;
