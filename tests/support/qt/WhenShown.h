#pragma once
// Modal windows in tests: the action runs on the first shown top-level window of a class once
// one is up, polled from the event loop the modal window runs.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

template <class Window>
void whenShown(std::function<void(Window&)> action)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<Window*>(widget); window && window->isVisible()) {
            action(*window);
            return;
        }
    QTimer::singleShot(20, [action] { whenShown<Window>(action); });
}
