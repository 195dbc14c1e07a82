/*
 * Widens each list to what it needs and moves everything to its right along by the growth so far.
 * It then shifts the row left by any overflow past the right margin, never past the left one. A
 * row without five parts and three needs keeps its design.
 */
#include "app/key_row_layout.h"

#include <algorithm>

namespace KeyRowLayout {

QList<QRect> place(const Row& row) {
    QList<QRect> places = row.designed;
    if (places.size() != 5 || row.needed.size() != 3)
        return places;
    int grown = 0;
    for (int list = 0; list < 3; ++list) {
        QRect& r = places[list * 2];
        const int extra = std::max(0, row.needed[list] - r.width());
        r.setWidth(r.width() + extra);
        // Everything to the right moves along by what this list grew.
        r.translate(grown, 0);
        if (list < 2)
            places[list * 2 + 1].translate(grown + extra, 0);
        grown += extra;
    }
    const int overflow = places.back().right() - row.right;
    if (overflow > 0) {
        const int shift = std::min(overflow, places.front().left() - row.left);
        for (QRect& r : places)
            r.translate(-std::max(0, shift), 0);
    }
    return places;
}

} // namespace KeyRowLayout
