#include "platform/win/WindowsHabitsUi.h"

#include "platform/win/Log.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>

#include <algorithm>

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

// The frame the window manager puts around a window: the real one once the
// window is framed, before that room for a title bar and borders.
QMargins frameMargins(const QWidget* w)
{
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    if (frame != inner)
        return { inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom() };
    return { 4, 30, 4, 4 };
}

// Windows are told apart by their class and object name.
QString sizeKey(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u'/' + w->objectName();
}

bool userResizable(const QWidget* w)
{
    return w->minimumSize() != w->maximumSize()
        && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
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

bool AltLetterNeverTypes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* e = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = e->modifiers();
    if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier))
        return false;
    const QString text = e->text();
    if (text.isEmpty() || !text.front().isPrint())
        return false;
    return qobject_cast<QMenu*>(watched) == nullptr;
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
        // The size the window leaves with: the one the user dragged it to, if any.
        if (userResizable(w) && !w->objectName().isEmpty())
            chosenSizes_.insert(sizeKey(w), w->size());
        w->setProperty(kPlaceProperty, w->pos());
        // From here on, Qt::WA_Moved tells whether the program placed the
        // window while it was hidden.
        w->setAttribute(Qt::WA_Moved, false);
        return false;
    }
    const QVariant place = w->property(kPlaceProperty);
    if (!place.isValid() && userResizable(w) && !w->objectName().isEmpty()) {
        const auto chosen = chosenSizes_.constFind(sizeKey(w));
        if (chosen != chosenSizes_.cend())
            w->resize(chosen->expandedTo(w->minimumSize()).boundedTo(w->maximumSize()));
    }
    if (!w->testAttribute(Qt::WA_Moved)) {
        if (place.isValid())
            w->move(place.toPoint());
        else if (!qobject_cast<QDialog*>(w))
            centreOnScreen(w);
    }
    fitIntoWorkArea(w);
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

void fitIntoWorkArea(QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins margins = frameMargins(window);
    const QSize room = area.size().shrunkBy(margins);
    const QSize fitted = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (fitted != window->size())
        window->resize(fitted);
    // A dialog that nobody placed is placed by Qt as it shows (on its owner,
    // inside the screen's work area).
    if (qobject_cast<QDialog*>(window) && !window->testAttribute(Qt::WA_Moved))
        return;
    const QSize frame = window->size().grownBy(margins);
    const QPoint at = window->pos(); // the frame's corner
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height()));
    if (QPoint(x, y) != at)
        window->move(x, y);
}

void installWindowsHabits(QApplication* app)
{
    loadQtJapanese(app);
    if (app->findChild<EnterPressesButton*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new EnterPressesButton(app));
    app->installEventFilter(new AltLetterNeverTypes(app));
    app->installEventFilter(new WindowPlaces(app));
}

} // namespace tvn::win

#include "moc_WindowsHabitsUi.cpp"
