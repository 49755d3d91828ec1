#pragma once
// A keychain for tests: items in memory, answers on the next turn of the event loop, in the order asked.

#include "platform/host_services.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace testing {

class FakeKeychain : public vantel::host::KeychainStorage
{
public:
    enum class Mode
    {
        Answer, // does what is asked
        Fail,   // reports a failure and changes nothing
        Silent, // never answers (a keyring waiting for its password); see answerHeldReads
    };

    void read(const QString &key, ReadDone done) override;
    void write(const QString &key, const QString &value, WriteDone done) override;
    void remove(const QString &key, WriteDone done) override;

    // Answers the reads held by Silent, as a keyring does once it is finally unlocked.
    void answerHeldReads();

    QHash<QString, QString> items;
    Mode readMode = Mode::Answer;
    Mode writeMode = Mode::Answer;
    Mode removeMode = Mode::Answer;
    // "read <key>", "write <key>", "remove <key>", in the order asked.
    QStringList operations;

private:
    QObject m_context;
    QList<std::pair<QString, ReadDone>> m_heldReads;
};

} // namespace testing
