/*
 * Polls every 20 ms for an active modal widget or, failing that, an active popup, and passes the
 * first one found to the callback; after five seconds without one it records a test failure.
 */
#include "modal_actor.h"

#include "qt_bridge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

void whenModalShows(std::function<void(QWidget*)> act) {
    corvane::ui::EnsureApplication(); // timers need the application
    auto* poll = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            modal = QApplication::activePopupWidget();
        if (modal) {
            poll->deleteLater();
            // Stopped before `act` runs, so a nested event loop inside it cannot tick this poll
            // again.
            poll->stop();
            act(modal);
        } else if (clock->elapsed() > 5000) {
            poll->deleteLater();
            poll->stop();
            ADD_FAILURE() << "no modal window was shown";
        }
    });
    poll->start(20);
}
