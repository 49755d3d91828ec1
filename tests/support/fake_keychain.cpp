/*
 * Logs each request, then answers it from a zero-delay timer, so a caller gets its callback only
 * after its own call has returned. The mode is taken when the request is made, but items is read
 * or changed when the timer fires. Silent reads wait in m_heldReads until answerHeldReads; silent
 * writes and removes are dropped for good.
 */
#include "fake_keychain.h"

#include <QTimer>

namespace testing {

using Outcome = vantel::host::KeychainStorage::Outcome;

void FakeKeychain::read(const QString &key, ReadDone done)
{
    operations << QStringLiteral("read ") + key;
    if (readMode == Mode::Silent) {
        m_heldReads.append({key, std::move(done)});
        return;
    }
    const bool fail = readMode == Mode::Fail;
    // With m_context as the timer's context, an answer still pending when the fake is destroyed is
    // cancelled and never touches freed items.
    QTimer::singleShot(0, &m_context, [this, key, fail, done = std::move(done)] {
        if (fail)
            done(Outcome::Failed, {});
        else if (items.contains(key))
            done(Outcome::Found, items.value(key));
        else
            done(Outcome::Missing, {});
    });
}

void FakeKeychain::write(const QString &key, const QString &value, WriteDone done)
{
    operations << QStringLiteral("write ") + key;
    if (writeMode == Mode::Silent)
        return;
    const bool ok = writeMode == Mode::Answer;
    QTimer::singleShot(0, &m_context, [this, key, value, ok, done = std::move(done)] {
        if (ok)
            items.insert(key, value);
        done(ok);
    });
}

void FakeKeychain::remove(const QString &key, WriteDone done)
{
    operations << QStringLiteral("remove ") + key;
    if (removeMode == Mode::Silent)
        return;
    const bool ok = removeMode == Mode::Answer;
    QTimer::singleShot(0, &m_context, [this, key, ok, done = std::move(done)] {
        if (ok)
            items.remove(key);
        done(ok);
    });
}

void FakeKeychain::answerHeldReads()
{
    // Emptied before the loop, so a callback that makes another silent read adds to a fresh list
    // and not to the one being walked.
    const auto held = std::exchange(m_heldReads, {});
    for (const auto &[key, done] : held) {
        if (items.contains(key))
            done(Outcome::Found, items.value(key));
        else
            done(Outcome::Missing, {});
    }
}

} // namespace testing
