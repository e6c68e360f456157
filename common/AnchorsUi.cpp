/*
 * Keeps widgets in place relative to chosen edges of their container as it changes size.
 * InitLocation records the starting geometry, and FormResized moves or stretches the widget by the
 * container's change since then. These classes do not watch for resizing themselves, so the owner
 * has to call FormResized, which the collection passes on to its items.
 */
#include "common/AnchorsUi.h"

namespace tvn {

void clsObjectLocation::InitItem(
    QWidget* obj, bool aAnchorLeft, bool aAnchorTop, bool aAnchorRight, bool aAnchorBottom)
{
    if (!obj || !obj->parentWidget())
        return;
    InitLocation(obj->parentWidget(), obj, aAnchorLeft, aAnchorTop, aAnchorRight, aAnchorBottom);
}

// Call this once container and widget have their intended starting size, as later changes are
// measured from it.
void clsObjectLocation::InitLocation(
    QWidget* frm, QWidget* obj, bool aAnchorLeft, bool aAnchorTop, bool aAnchorRight, bool aAnchorBottom)
{
    container_ = frm;
    control_ = obj;
    if (frm) {
        containerWidth_ = frm->width();
        containerHeight_ = frm->height();
    }
    if (obj) {
        width_ = obj->width();
        height_ = obj->height();
        left_ = obj->x();
        top_ = obj->y();
    }
    anchorLeft_ = aAnchorLeft;
    anchorTop_ = aAnchorTop;
    anchorRight_ = aAnchorRight;
    anchorBottom_ = aAnchorBottom;
}

void clsObjectLocation::FormResized()
{
    if (!container_ || !control_)
        return;
    // Measured from the start, not the last call, so repeated resizing adds no drift. If the
    // container grows from 400 to 460, dw is 60: a right-anchored widget moves from 300 to 360,
    // and one anchored on both sides widens from 80 to 140.
    const int dw = container_->width() - containerWidth_;
    const int dh = container_->height() - containerHeight_;
    QRect g = control_->geometry();
    if (anchorLeft_ && anchorRight_) {
        // A container shrunk too far would give a negative width; the current width is kept then.
        if (width_ + dw >= 0)
            g.setWidth(width_ + dw);
    } else if (anchorRight_) {
        g.moveLeft(left_ + dw);
    }
    if (anchorTop_ && anchorBottom_) {
        if (height_ + dh >= 0)
            g.setHeight(height_ + dh);
    } else if (anchorBottom_) {
        g.moveTop(top_ + dh);
    }
    control_->setGeometry(g);
}

void clsObjectLocationCollection::AddControl(
    QWidget* obj, bool aAnchorLeft, bool aAnchorTop, bool aAnchorRight, bool aAnchorBottom)
{
    if (!obj || !obj->parentWidget())
        return;
    auto item = std::make_shared<clsObjectLocation>();
    item->InitLocation(obj->parentWidget(), obj, aAnchorLeft, aAnchorTop, aAnchorRight, aAnchorBottom);
    items_.push_back(std::move(item));
}

void clsObjectLocationCollection::AddItem(std::shared_ptr<clsObjectLocation> item)
{
    // Null items are refused here, so FormResized can call each entry unchecked.
    if (item)
        items_.push_back(std::move(item));
}

void clsObjectLocationCollection::FormResized()
{
    for (const auto& item : items_)
        item->FormResized();
}

std::shared_ptr<clsObjectLocation> clsObjectLocationCollection::Item(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        return nullptr;
    return items_[size_t(aIndex)];
}

} // namespace tvn
