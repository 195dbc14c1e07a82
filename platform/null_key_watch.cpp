#include "platform/backend_factories.h"
#include "platform/key_watch.h"

namespace glanzer {

namespace {

// A desktop that tells no key state: no key is ever down.
class NullKeyWatch final : public KeyWatch {
public:
    Qt::KeyboardModifiers modifiers() const override { return {}; }
    bool isDown(KeySymbol) const override { return false; }
    bool anyDown() const override { return false; }
};

} // namespace

std::unique_ptr<KeyWatch> makeNullKeyWatch() {
    return std::make_unique<NullKeyWatch>();
}

} // namespace glanzer
