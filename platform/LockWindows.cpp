#include "platform/Lock.h"

#include <windows.h>

namespace platform {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

namespace {

// SRWLOCK_INIT and CONDITION_VARIABLE_INIT are a null pointer: a member
// initialized to null is a fresh lock or condition variable.
PSRWLOCK srwLock(void*& storage)
{
    return reinterpret_cast<PSRWLOCK>(&storage);
}

} // namespace

void Mutex::lock()
{
    ::AcquireSRWLockExclusive(srwLock(lock_));
}

void Mutex::unlock()
{
    ::ReleaseSRWLockExclusive(srwLock(lock_));
}

void ConditionVariable::notify_one()
{
    ::WakeConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&variable_));
}

void ConditionVariable::notify_all()
{
    ::WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&variable_));
}

void ConditionVariable::wait(std::unique_lock<Mutex>& lock)
{
    // Never fails without a timeout; the lock is held again on return.
    ::SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&variable_), srwLock(lock.mutex()->lock_),
                                INFINITE, 0);
}

} // namespace platform
