#pragma once

#include <QString>
#include <functional>

class SqlStore;

// Where a write the database refused reaches the user. The object context hands every
// refused write (a save, a lock, a merge, a user-default write) to the one presenter the
// program installs, which tells the user once per user action: callers keep their result
// for their own flow (the window stays open, the typing is kept) but cannot make the
// refusal silent. An action runs from the user's event until control returns to the event
// loop, or for as long as an outermost UserAction scope lives; when an alert was shown
// after its first refusal (a caller that names what was not stored), the presenter adds
// none, so the user reads of it once.
//
// Writes that are no user's action (a background job, a first-launch seed) are marked so
// with a NoUserAction scope where they start: their refusals are logged, not told. So are
// those of other threads, whose contexts serve background work.
class DLPRefusedWritePresenter
{
public:
    DLPRefusedWritePresenter();
    virtual ~DLPRefusedWritePresenter();
    DLPRefusedWritePresenter(const DLPRefusedWritePresenter &) = delete;
    DLPRefusedWritePresenter &operator=(const DLPRefusedWritePresenter &) = delete;

    // Installs `presenter` (not owned; nullptr: none, refusals are only logged) and returns
    // the one it replaces.
    static DLPRefusedWritePresenter *install(DLPRefusedWritePresenter *presenter);
    static DLPRefusedWritePresenter *installed();

    // The object context: a write of its own was refused, for `reason`.
    static void writeRefused(const QString &reason);
    // The store: the database refused a statement that writes. Not told from here (the
    // context tells); an action in which the store refused and nobody told reaches the
    // untold check.
    static void storeRefused(const QString &reason);

    // Ends the running action now, as the return to the event loop would.
    void endAction();
    // Drops the running action's refusals untold (a test that ended inside it).
    void forgetAction();

    // Called at the end of an action in which the store refused a write and no alert was
    // shown after it (tests fail then).
    void setUntoldCheck(std::function<void(const QString &reason)> check);

    // One user action, for work that is not ended by a return to the event loop (a test's
    // step, a script): the outermost scope's end ends the action.
    class UserAction
    {
    public:
        UserAction();
        ~UserAction();
        UserAction(const UserAction &) = delete;
        UserAction &operator=(const UserAction &) = delete;
    };

    // Marks writes that no user's action makes, where they start.
    class NoUserAction
    {
    public:
        NoUserAction();
        ~NoUserAction();
        NoUserAction(const NoUserAction &) = delete;
        NoUserAction &operator=(const NoUserAction &) = delete;
        static bool isActive();
    };

    // Held by each of the object context's writes: what the store refused while it lived is
    // handed over when it ends, whatever the write then answers its caller.
    class WriteWatch
    {
    public:
        explicit WriteWatch(const SqlStore &store);
        ~WriteWatch();
        WriteWatch(const WriteWatch &) = delete;
        WriteWatch &operator=(const WriteWatch &) = delete;

    private:
        const SqlStore &m_store;
        quint64 m_refusedBefore;
    };

    // Whether the running action has a write the store refused that the object context did not
    // hand over and no alert told: one that will never be told.
    bool hasRefusalNoOneTells() const;

protected:
    // Tells the user that a write was refused (the program: a warning alert).
    virtual void tell(const QString &reason);

private:
    void note(const QString &reason, bool handedOver);

    struct State;
    State *d;
};
