#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace tvn {

// One control that keeps its distances to chosen edges of its container
// when the container is resized. Positions are those of the moment the
// control is registered; every resize computes from them, never from the
// result of the previous resize. The control must be placed by hand (not by
// a layout), as the windows that use anchors are.
class clsObjectLocation {
public:
    // Registers obj with its own container (its parent widget); nothing
    // happens for a null control or one without a container.
    void InitItem(QWidget* obj, bool aAnchorLeft, bool aAnchorTop, bool aAnchorRight, bool aAnchorBottom);
    // Registers obj inside frm, keeping the sizes and position of both now.
    void InitLocation(
        QWidget* frm, QWidget* obj, bool aAnchorLeft, bool aAnchorTop, bool aAnchorRight, bool aAnchorBottom);
    // Moves or stretches the control to the container's current size:
    // anchored left and right it stretches, right only it moves; likewise
    // top and bottom. A size that would fall below zero is left as it is.
    void FormResized();

    QWidget* container() const { return container_; }
    QWidget* control() const { return control_; }

private:
    QPointer<QWidget> container_;
    QPointer<QWidget> control_;
    int containerWidth_ = 0, containerHeight_ = 0;
    int width_ = 0, height_ = 0, left_ = 0, top_ = 0;
    bool anchorLeft_ = false, anchorTop_ = false, anchorRight_ = false, anchorBottom_ = false;
};

// The anchored controls of one window. The window registers its controls
// right after it is built and calls FormResized from its resize event.
class clsObjectLocationCollection {
public:
    // Adds obj inside its own container; a null control or one without a
    // container is left out.
    void AddControl(QWidget* obj, bool aAnchorLeft, bool aAnchorTop, bool aAnchorRight, bool aAnchorBottom);
    void AddItem(std::shared_ptr<clsObjectLocation> item); // null is ignored
    void Clear() { items_.clear(); }
    void FormResized();
    // The entry at aIndex (from 0); null outside 0 .. Count - 1.
    std::shared_ptr<clsObjectLocation> Item(int aIndex) const;
    int Count() const { return int(items_.size()); }

private:
    std::vector<std::shared_ptr<clsObjectLocation>> items_;
};

} // namespace tvn
