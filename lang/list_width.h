#pragma once

class QComboBox;

namespace glanzer {

// Makes `list` wide enough for its longest entry to show whole in its text field. The style's
// own size for a list's contents falls a pixel or two short of its field at large font sizes.
// Call again once the entries or their texts change.
void widenToEntries(QComboBox& list);

} // namespace glanzer
