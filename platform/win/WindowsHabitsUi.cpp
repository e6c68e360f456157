#include "platform/win/WindowsHabitsUi.h"

#include "platform/win/Log.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>

namespace tvn::win {

namespace {

// The place a window had when it was last hidden (a dynamic property, so
// it lives and dies with the window).
const char* const kPlaceProperty = "tvnWindowPlace";

bool isPlacedWindow(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

bool loadQtJapanese(QCoreApplication* app)
{
    const QString name = QStringLiteral("qtbase_ja");
    if (app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(name, folder)) {
        qCWarning(lcWin) << "Qt's Japanese translations are missing in" << folder;
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button)
        return false;
    const auto* e = static_cast<QKeyEvent*>(event);
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A held key does not press the button again and again.
    if (!e->isAutoRepeat() && button->isEnabled() && button->isVisible())
        button->click();
    return true;
}

bool WindowPlaces::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!isPlacedWindow(w))
        return false;
    if (type == QEvent::Hide) {
        w->setProperty(kPlaceProperty, w->pos());
        // From here on, Qt::WA_Moved tells whether the program placed the
        // window while it was hidden.
        w->setAttribute(Qt::WA_Moved, false);
        return false;
    }
    if (w->testAttribute(Qt::WA_Moved))
        return false;
    const QVariant place = w->property(kPlaceProperty);
    if (place.isValid())
        w->move(place.toPoint());
    else if (!qobject_cast<QDialog*>(w))
        centreOnScreen(w);
    return false;
}

void centreOnScreen(QWidget* window)
{
    // move() places the frame; its size is the window's until the window
    // manager has framed it.
    if (const QScreen* screen = window ? window->screen() : nullptr)
        window->move(
            screen->availableGeometry().center() - QRect(QPoint(), window->frameGeometry().size()).center());
}

void installWindowsHabits(QApplication* app)
{
    loadQtJapanese(app);
    if (app->findChild<EnterPressesButton*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new EnterPressesButton(app));
    app->installEventFilter(new WindowPlaces(app));
}

} // namespace tvn::win
