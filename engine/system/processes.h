// The table of child processes that scripts opened by name, the shell function's runner, and
// the signals, reaping and waits that go with them.
#pragma once

#include "stream.h"

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

class KXExecPoint;

struct KXProcessNode {
    char *name;         // owned: the command as the script gave it (the table key)
    uint16_t mode;      // the open mode word (append, neither, read, write, update)
    IO_header *ihandle; // the pipe from the process's standard output and error (read, update)
    IO_header *ohandle; // the pipe to its standard input (append, write, update)
    int32_t pid;        // 0 once reaped; a pseudo id above 0x20000000 for a launched application
    uint32_t sn[2];     // a launched application: sn[0] is 1 and sn[1] the id of the child
    int32_t retcode;    // the exit status once reaped; -1 when the shell had to be killed
    bool textmode;
};

// The program the shell function runs ("/bin/sh" after start-up; the shellCommand property).
extern char *KXshellcmd;
// The read end of the running shell command's output, -1 otherwise; the event wait watches it.
extern int KXshellfd;
// A process pipe that a read is waiting on, -1 otherwise; the event wait watches it too.
extern int KXreadfd;
// The last pseudo id given to a launched application.
extern uint32_t curpid;
// Set by the child-exit signal: the table has children to reap.
extern volatile sig_atomic_t KXchildended;

uint16_t IO_nprocesses();
// The entry at an index below IO_nprocesses(); valid until the table next changes.
KXProcessNode &IO_process(uint16_t index);
// Reaps ended children, then finds the newest entry of exactly that name.
bool IO_findprocess(const char *name, uint16_t &index);
// Reaps ended children and removes the entries that are done: ended, and their output read to
// the end (or they have none).
void IO_cleanprocesses();
// The names of the open processes, and their ids, in table order one a line, as new[] texts.
char *IO_openprocessnames();
char *IO_openprocessids();

// Starts a program with pipes for the mode, or (a name ending in ".app", or any document given)
// launches an application; the table takes the name and the call frees the document. The
// result is emptied on success, else "not opened", "no such program", "no such document" or
// "error N".
void KXS_startprocess(char *name, char *document, uint16_t mode);
// Closes the entry's pipes and sets its mode to neither; it stays until its process ends.
void KXS_closeprocess(uint16_t index);
// Gives up waiting for the entry's process: its id is cleared so that the entry can be removed,
// and the process is still reaped when it ends.
void IO_forgetprocess(uint16_t index);
// Asks every child in the table, without waiting, whether it ended; an ended one gets pid 0 and
// its exit status.
void KXS_checkprocesses();
// Sends the signal to the process (a launched application in the table gets SIGTERM, its quit).
void KXS_kill(int32_t pid, int signal);
// At exit: kills the children that still have pipes, reaps them, and empties the table.
void KXS_killall();
// From a fault handler: sends SIGKILL to those children without freeing or waiting.
void KXS_killchildren();
// The shell function: runs the text in ep as a command line of the shell program and puts its
// output in ep; sets the result to a non-zero exit status (or empties it). 0 on success, 2
// after adding error 538 (interrupted) or 539 with the command (no pipes or process).
int KXS_runcmd(KXExecPoint &ep, uint16_t line, uint16_t column);
// One wait of up to the given seconds for the shell command's output, a process pipe that a read
// waits on, the sockets, or the descriptor fd (a window system's connection; -1 for none); reaps
// ended children. True when a watched descriptor is ready.
bool KXS_poll(double seconds, int fd);
// The longest wait of one main-loop turn in seconds (60).
extern double KXmaxwait;
// Makes the descriptor non-blocking (keeping only its append flag); true on success.
bool KXS_nodelay(int fd);

// The full path of a program found on the PATH (empty when none is executable).
std::string KXS_findprogram(const char *name);
// Runs a program (args[0] a path) with its arguments as they are, no shell between, and gathers
// its standard output (standard input and error are the null device). Between polls turn(data)
// is called and keeps the engine's events flowing; when it returns true, or the output grows
// beyond limit bytes, the program is killed. The exit status, or -1 when the program could not
// start, was killed or ended by a signal.
int KXS_runchild(const std::vector<std::string> &args, std::string &output, size_t limit,
                 bool (*turn)(void *), void *data);
