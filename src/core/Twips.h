#pragma once

#include <QtMath>

namespace bw {

// The window's design is in twips (1440 to the inch); at 96 dots per inch 15 make one pixel.
inline int TwipsToPixels(int twips) {
    return qRound(twips / 15.0);
}

} // namespace bw
