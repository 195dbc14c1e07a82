#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace glanzer {

// One read or write of the secret store in progress. Destroying it abandons the request: its
// callback is not called any more (a locked store may wait for the user for ever).
class SecretRequest : public QObject {
    Q_OBJECT
};

// The desktop's store of secrets (Secret Service, KWallet): passwords are kept there and
// nowhere else. Every call answers later, from the event loop.
class SecretStore {
public:
    struct Outcome {
        bool succeeded = false;
        QString secret; // what was read; empty for a write
        QString error;  // the store's own text when it failed
    };
    using Done = std::function<void(const Outcome&)>;

    virtual ~SecretStore() = default;
    // Reads the secret kept under `account`.
    virtual std::unique_ptr<SecretRequest> read(const QString& account, Done done) = 0;
    // Keeps `secret` under `account`, replacing what was there.
    virtual std::unique_ptr<SecretRequest> write(const QString& account, const QString& secret,
                                                 Done done) = 0;
};

} // namespace glanzer
