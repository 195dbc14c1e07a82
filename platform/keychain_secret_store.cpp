#include "platform/backend_factories.h"
#include "platform/secret_store.h"

#include <qt6keychain/keychain.h>

namespace glanzer {

namespace {

const QString service = QStringLiteral("Glanzer");

// QtKeychain: Secret Service on GNOME and others, KWallet on KDE.
class KeychainSecretStore : public SecretStore {
public:
    std::unique_ptr<SecretRequest> read(const QString& account, Done done) override {
        auto* job = new QKeychain::ReadPasswordJob(service, &m_jobs);
        job->setKey(account);
        return start(
            job, [job] { return job->textData(); }, std::move(done));
    }

    std::unique_ptr<SecretRequest> write(const QString& account, const QString& secret, Done done) override {
        auto* job = new QKeychain::WritePasswordJob(service, &m_jobs);
        job->setKey(account);
        job->setTextData(secret);
        return start(
            job, [] { return QString(); }, std::move(done));
    }

private:
    template <typename Secret>
    std::unique_ptr<SecretRequest> start(QKeychain::Job* job, Secret secret, Done done) {
        auto request = std::make_unique<SecretRequest>();
        // The job deletes itself once finished; the request only decides whether anyone listens.
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, request.get(),
                         [job, secret = std::move(secret), done = std::move(done)] {
                             if (job->error() == QKeychain::NoError)
                                 done({true, secret(), QString()});
                             else
                                 done({false, QString(), job->errorString()});
                         });
        job->start();
        return request;
    }

    // Parent of the jobs still running: a job that waits for ever goes with the store.
    QObject m_jobs;
};

} // namespace

std::unique_ptr<SecretStore> makeKeychainSecretStore() {
    return std::make_unique<KeychainSecretStore>();
}

} // namespace glanzer
