// Sharing of one file between opens, as Windows keeps it: each open says
// what it does with the file (reads, writes) and what it denies the others;
// an open fails when it would do what an earlier open denies, or deny what
// an earlier open does. Every program here shares its files through this
// one layer: kit::os (Os_posix.cpp, Os_windows.cpp), the table engine
// (platform/table TableFile_*) and the table writer (tools/dbfwriter
// FileIo), so an exclusive open through any of them keeps a shared open
// through any other out, and the other way round.
//
// Windows: the system keeps the rules itself, from the share mode the open
// passes (shareModeFor).
//
// POSIX (FileShare_posix.cpp): the facts are open-file-description (OFD)
// locks on four bytes far beyond any real data (from 1 << 62: "reads",
// "writes", "denies read", "denies write", each a shared lock), so two opens
// of one process conflict as two processes do, and the system drops the
// locks when the last descriptor of the open closes, also when its process
// is killed. An open takes its own locks first and then looks for a
// conflicting one of someone else: of two opens racing both may fail, never
// both succeed. Besides, for the xBase programs that share files by flock()
// (an exclusive open LOCK_EX, a shared one LOCK_SH), every open also holds a
// whole-file flock: LOCK_EX when it denies both reading and writing, else
// LOCK_SH (an open that denies only one of them is thus not refused by such
// a program's shared open). Where OFD locks are missing (no F_OFD_SETLK, or
// a file system that does not take them) the flock is all there is, and is
// LOCK_EX as soon as the open denies anything: coarser than the Windows
// rules (two deny-write readers exclude each other), but a held file is
// never had.
#pragma once

#include "platform/core/Os.h"

namespace kit::os {

struct ShareFacts {
  bool reads = false;
  bool writes = false;
  bool deniesRead = false;
  bool deniesWrite = false;
  friend bool operator==(const ShareFacts&, const ShareFacts&) = default;
};

// The facts of a kit::os open mode (FO_READ | FO_DENYWRITE ...).
ShareFacts shareFactsOf(int openMode);

#ifdef _WIN32
// The dwShareMode of a CreateFile whose open has these facts (the access it
// asks for says what it does).
unsigned long shareModeFor(const ShareFacts& facts);
#else
// Gives the open file description behind fd (open for reading) the sharing
// of `to` in place of that of `from` (ShareFacts{}: none yet; a `to` of
// ShareFacts{} drops it). kErrNone, or kErrSharingViolation when an open of
// someone else, in this process or another, conflicts; fd then keeps the
// sharing of `from`. A file system that keeps no locks shares everything.
int setShare(int fd, const ShareFacts& from, const ShareFacts& to);
// Whether an open description other than fd's holds the file through this
// layer (any sharing at all).
bool othersShare(int fd);
#endif

}  // namespace kit::os
