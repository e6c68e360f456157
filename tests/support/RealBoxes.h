#pragma once

#include "platform/win/MsgBox.h"
#include "platform/win/MsgBoxUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace tvn::test {

// The program's own message boxes (win::WidgetMessageService) for a test's
// lifetime, driven as the user drives them: each box shown gets the next
// step, which must answer it. A box with no step left is counted in
// unexpected() and answered by its default button.
class RealBoxes {
public:
    using Step = std::function<void(QMessageBox&)>;

    RealBoxes()
        : previous_(win::setMessageService(&service_))
    {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this] { onBox(); });
        poll_.start();
    }
    ~RealBoxes() { win::setMessageService(previous_); }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

    RealBoxes& then(Step step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }
    const QStringList& prompts() const { return prompts_; }
    int unexpected() const { return unexpected_; }
    bool allAnswered() const { return steps_.empty(); }

private:
    void onBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("tvnStepped").toBool())
            return;
        box->setProperty("tvnStepped", true);
        prompts_ << box->text();
        if (steps_.empty()) {
            ++unexpected_;
            box->defaultButton()->click();
            return;
        }
        const Step step = std::move(steps_.front());
        steps_.pop_front();
        step(*box);
    }

    win::WidgetMessageService service_;
    win::MessageService* previous_ = nullptr;
    QTimer poll_;
    std::deque<Step> steps_;
    QStringList prompts_;
    int unexpected_ = 0;
};

// The box as the active window, so that keys reach it as they reach it on
// a desktop.
inline void ActivateBox(QMessageBox& box)
{
    box.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
}

// Esc, where the focus is in the box (its default button unless the user
// moved it).
inline void PressEsc(QMessageBox& box)
{
    if (!box.isVisible())
        return;
    ActivateBox(box);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && box.isAncestorOf(focus) ? focus : &box, Qt::Key_Escape);
}

// The ways a user may try to leave a box without choosing one of its
// buttons: Esc, Alt+F4, the window manager's close (the title bar's close
// button) and a close of the window by the program's own call.
inline void TryEveryWayOut(QMessageBox& box)
{
    PressEsc(box);
    if (!box.isVisible())
        return;
    QTest::keyClick(&box, Qt::Key_F4, Qt::AltModifier);
    if (!box.isVisible())
        return;
    box.windowHandle()->close();
    if (!box.isVisible())
        return;
    box.close();
}

// Clicks the box's button with the caption given.
inline void ClickButton(QMessageBox& box, const QString& caption)
{
    for (QAbstractButton* b : box.buttons())
        if (b->text() == caption) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no button " << caption.toStdString() << " on " << box.text().toStdString();
    box.defaultButton()->click();
}

// A step: every way out tried, the box still shown, then the button with
// the caption given clicked.
inline RealBoxes::Step TriedThenAnswered(const QString& caption, bool* stayed = nullptr)
{
    return [caption, stayed](QMessageBox& box) {
        TryEveryWayOut(box);
        if (stayed)
            *stayed = box.isVisible();
        EXPECT_TRUE(box.isVisible()) << "Esc or a close answered " << box.text().toStdString();
        if (box.isVisible())
            ClickButton(box, caption);
    };
}

} // namespace tvn::test
