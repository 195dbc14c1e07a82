/*
 * Stands in for a secret store when none exists. Both read() and write() fail, and the failure is
 * delivered from the event loop after the caller already holds the request, as a real store's
 * would be.
 */
#include "platform/backend_factories.h"
#include "platform/secret_store.h"

#include <QTimer>

namespace glanzer {

namespace {

// No secret store at all: every request fails, later, as the real ones do.
class NullSecretStore : public SecretStore {
public:
    std::unique_ptr<SecretRequest> read(const QString&, Done done) override { return fail(std::move(done)); }
    std::unique_ptr<SecretRequest> write(const QString&, const QString&, Done done) override {
        return fail(std::move(done));
    }

private:
    static std::unique_ptr<SecretRequest> fail(Done done) {
        auto request = std::make_unique<SecretRequest>();
        // The request is the timer's context object, so destroying the request before the event
        // loop runs means done is never called.
        QTimer::singleShot(0, request.get(), [done = std::move(done)] {
            done({false, QString(), QStringLiteral("No secret store is available.")});
        });
        return request;
    }
};

} // namespace

std::unique_ptr<SecretStore> makeNullSecretStore() {
    return std::make_unique<NullSecretStore>();
}

} // namespace glanzer
