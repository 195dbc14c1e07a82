#pragma once

#include <QList>
#include <QRect>

// The row of the options dialog that holds the key combination: three lists with a "+" between
// each two. The lists keep their designed places while their entries fit; a list whose longest
// entry needs more room grows, and the row moves left to stay inside the frame.
namespace KeyRowLayout {

struct Row {
    // The designed places, left to right: list, "+", list, "+", list.
    QList<QRect> designed;
    // The width each list needs to show its longest entry whole, in the order of the lists.
    QList<int> needed;
    // The room the row may take: from the frame's left margin to its right margin.
    int left = 0;
    int right = 0;
};

// The places of the five parts, in the order given.
QList<QRect> place(const Row& row);

} // namespace KeyRowLayout
