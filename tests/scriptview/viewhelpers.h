#pragma once

#include "components/scriptview/scriptview.h"
#include "toolkit/uifont.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

// A script view as the main window places it: 410 by 176 pixels in the program's font.
class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setFont(toolkit::uiFont());
        view.resize(410, 176);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QWidget *viewport() { return view.viewport(); }

    // Pixels in `area` of the painted viewport that differ from its background.
    int inkIn(const QRect &area)
    {
        const QImage image = viewport()->grab().toImage();
        const QRgb background = view.palette().color(QPalette::Base).rgb();
        int ink = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ink += image.pixel(x, y) != background;
        return ink;
    }

    ScriptView view;
};
