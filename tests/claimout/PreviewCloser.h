#pragma once

#include "platform/report/PreviewUi.h"

#include <QApplication>
#include <QList>
#include <QTimer>

namespace tvn::test {

// Closes every preview a hub run shows while it lives, noting the pages of
// each in the order shown. It polls with a timer of its own, so that nothing
// is left pending for the next test when a run shows no preview.
class PreviewCloser {
public:
    PreviewCloser()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget())) {
                pages << dlg->pageCount();
                dlg->accept();
            }
        });
        timer_.start();
    }
    PreviewCloser(const PreviewCloser&) = delete;
    PreviewCloser& operator=(const PreviewCloser&) = delete;

    QList<int> pages;

private:
    QTimer timer_;
};

} // namespace tvn::test
