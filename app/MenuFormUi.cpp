/*
 * Builds the common menu window and moves between menus and screens. A derived menu adds its rows
 * top to bottom and binds buttons to screens; a click arrives at its cmdJob_Click, which can call
 * openScreen or openMenu. The bindings map is the shared state: refreshBindings reads it to enable
 * or disable buttons, after each new binding and whenever the menu is shown.
 */
#include "app/MenuFormUi.h"

#include "app/PicturesUi.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvn::app {

MenuForm::MenuForm(const QString& objectName, const QString& title, const QColor& band, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
    , band_(band)
{
    setObjectName(objectName);
    setWindowTitle(title);
    const QFont font = ScreenFont(10);
    setFont(font);

    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = font;
    titleFont.setPointSizeF(16);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setMinimumHeight(44);
    lblTitle->setAutoFillBackground(true);
    QPalette pal = lblTitle->palette();
    pal.setColor(QPalette::Window, band.darker(160));
    pal.setColor(QPalette::WindowText, Qt::white);
    lblTitle->setPalette(pal);

    rows_ = new QVBoxLayout(this);
    rows_->setSizeConstraint(QLayout::SetFixedSize); // the window follows its visible rows
    rows_->setContentsMargins(10, 10, 10, 10);
    rows_->setSpacing(8);
    rows_->addWidget(lblTitle);

    // The array is still empty here; the buttons join it later through addRow and addFootRow.
    cmdJob.connect(&QPushButton::clicked, this, [this](int index) { cmdJob_Click(index); });
}

void MenuForm::addRow(
    int band, int button, const QString& caption, const QList<std::pair<int, QString>>& explains)
{
    auto* row = new QFrame(this);
    row->setObjectName(QStringLiteral("Label2_%1").arg(band));
    row->setAutoFillBackground(true);
    QPalette pal = row->palette();
    pal.setColor(QPalette::Window, band_);
    row->setPalette(pal);
    row->setFrameShape(QFrame::Panel);
    row->setFrameShadow(QFrame::Raised);

    // The button and labels are children of the row frame, so they are hidden and deleted with it.
    auto* cmd = new QPushButton(caption, row);
    cmd->setObjectName(QStringLiteral("cmdJob_%1").arg(button));
    cmd->setFixedSize(230, 48);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    for (const auto& [index, text] : explains) {
        auto* lbl = new QLabel(text, row);
        lbl->setObjectName(QStringLiteral("lblExplain_%1").arg(index));
        lbl->setWordWrap(true);
        lbl->setMinimumWidth(300);
        texts->addWidget(lbl);
        lblExplain.add(index, lbl);
    }
    texts->addStretch();

    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(12);
    line->addWidget(cmd, 0, Qt::AlignTop);
    line->addLayout(texts, 1);

    rows_->addWidget(row);
    Label2.add(band, row);
    cmdJob.add(button, cmd);
}

void MenuForm::addFootRow(const QString& caption, QWidget* left)
{
    auto* cmd = new QPushButton(caption, this);
    cmd->setObjectName(QStringLiteral("cmdJob_0"));
    cmd->setFixedSize(140, 40);
    auto* line = new QHBoxLayout;
    if (left)
        line->addWidget(left, 0, Qt::AlignLeft | Qt::AlignBottom);
    line->addStretch();
    line->addWidget(cmd, 0, Qt::AlignRight | Qt::AlignBottom);
    rows_->addLayout(line);
    // Index 0 belongs to this button, so no row may use it.
    cmdJob.add(0, cmd);
}

void MenuForm::addFoot(QWidget* w)
{
    rows_->addWidget(w);
}

void MenuForm::hideRow(int band, int button, const QList<int>& explains)
{
    // Hiding the band already takes its children off the screen. Hiding them individually keeps
    // them hidden even if the band is shown again. An index without a control is skipped.
    if (QFrame* b = Label2.at(band))
        b->hide();
    if (QPushButton* c = cmdJob.at(button))
        c->hide();
    for (int i : explains)
        if (QLabel* l = lblExplain.at(i))
            l->hide();
}

void MenuForm::bindScreen(int button, Screen screen, const ScreenRequest& request)
{
    // A second binding for the same button replaces the first. One made before the button exists
    // takes effect at a later refresh.
    bindings_[button] = { screen, request };
    refreshBindings();
}

void MenuForm::refreshBindings()
{
    for (auto it = bindings_.cbegin(); it != bindings_.cend(); ++it) {
        if (QPushButton* c = cmdJob.at(it.key())) {
            // The stored request is part of the question, so two buttons bound to the same screen
            // can differ, for example when only one report type has an editor.
            const bool has = ScreenRegistry::has(it.value().first, it.value().second);
            c->setEnabled(has);
            c->setToolTip(has ? QString() : QStringLiteral("この機能はまだ利用できません"));
        }
    }
}

void MenuForm::showEvent(QShowEvent* e)
{
    // Repeated at each showing, so openers registered since the menu was built count.
    refreshBindings();
    QWidget::showEvent(e);
}

void MenuForm::openScreen(Screen screen, ScreenRequest request)
{
    // The request is a copy, so filling in returnTo leaves the caller's object unchanged.
    if (!request.returnTo)
        request.returnTo = this;
    QWidget* opened = ScreenRegistry::open(screen, request);
    // A modal screen has already closed when open returns, so the menu must stay visible.
    // Otherwise it hides and relies on the screen to show returnTo again.
    if (opened && !request.modal)
        hide();
    DefaultPointer();
}

void ShowOnTop(QWidget* w)
{
    if (!w)
        return;
    // show() does nothing for a window that is already visible, so raising and activating are
    // separate steps.
    w->show();
    w->raise();
    w->activateWindow();
}

void MenuForm::openMenu(QWidget* menu)
{
    // The other menu appears before this one hides, so there is no moment without a window. menu
    // must not be null, because hide() runs regardless.
    ShowOnTop(menu);
    hide();
}

} // namespace tvn::app

#include "moc_MenuFormUi.cpp"
