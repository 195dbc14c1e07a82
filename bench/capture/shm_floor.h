#pragma once

#include <memory>

// The least a screen grab can cost: one MIT-SHM GetImage of the root window into a segment
// kept between grabs, then a copy into a freshly allocated buffer of the same size. Reads on
// the X connection Qt opened for the application.
class ShmFloor {
public:
    ShmFloor();
    ~ShmFloor();
    bool valid() const;
    // One grab and copy; returns the copy's first byte so the work cannot be optimised away.
    unsigned char grabAndCopy();

private:
    struct Segment;
    std::unique_ptr<Segment> m_segment;
};
