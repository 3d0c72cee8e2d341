// Authorization Services as the program uses them: an authorization is
// created, a tool is run with administrator rights under it, and the
// authorization is freed.
//
// Running a tool with administrator rights goes through pkexec, which runs the
// tool itself (so that the prompt, and a polkit action installed for the
// program, name it); where pkexec finds no polkit authority or agent, or is
// not installed, through sudo when a terminal can take the password. The tool
// inherits this process's terminal; the few environment variables it needs to
// run on the same host and show its window on the same display follow its
// arguments as NAME=VALUE words, which the relaunched program takes back with
// AdoptRelaunchSettings. The call returns when the tool has ended.
#pragma once

#include "platform/MacTypes.h"

#include <cstddef>
#include <cstdio>

typedef struct OpaqueAuthorizationRef* AuthorizationRef;
typedef UInt32 AuthorizationFlags;

enum : AuthorizationFlags {
    kAuthorizationFlagDefaults = 0,
    kAuthorizationFlagInteractionAllowed = 1u << 0,
    kAuthorizationFlagExtendRights = 1u << 1,
    kAuthorizationFlagPartialRights = 1u << 2,
    kAuthorizationFlagDestroyRights = 1u << 3,
    kAuthorizationFlagPreAuthorize = 1u << 4,
};

struct AuthorizationItem {
    const char* name;
    size_t valueLength;
    void* value;
    UInt32 flags;
};

struct AuthorizationItemSet {
    UInt32 count;
    AuthorizationItem* items;
};
typedef AuthorizationItemSet AuthorizationRights;
typedef AuthorizationItemSet AuthorizationEnvironment;

enum : OSStatus {
    errAuthorizationSuccess = 0,
    errAuthorizationInvalidRef = -60002,
    errAuthorizationInvalidPointer = -60004,
    errAuthorizationDenied = -60005,
    errAuthorizationCanceled = -60006,
    errAuthorizationToolExecuteFailure = -60031,
};

// Rights are asked for when a tool is run, so the rights and environment given
// here are not examined.
OSStatus AuthorizationCreate(const AuthorizationRights* rights,
                             const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                             AuthorizationRef* authorization);

// Runs pathToTool with the null-terminated argument list as root and waits for
// it to end. No communications pipe is offered: communicationsPipe must be
// null. Returns 0 once the tool has run (whatever its own exit status),
// errAuthorizationCanceled when the person dismissed pkexec's dialog,
// errAuthorizationDenied when the authentication failed or was refused
// (pkexec, or sudo's password check), and errAuthorizationToolExecuteFailure
// when there is no way to become root here: neither a pkexec that reaches a
// polkit authority and agent, nor sudo with a terminal for its password.
// pkexec's own lines about a missing authority or agent are not passed on when
// sudo is tried instead; everything else the launcher and the tool write to
// standard error is.
OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags options, char* const* arguments,
                                            FILE** communicationsPipe);

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);

// How the tool that the last successful AuthorizationExecuteWithPrivileges
// ran on authorization ended: its exit status, or 128 and the signal that
// ended it. 0 before any tool has run. (Not a call of the Mac's: here the
// relaunched program's status becomes the first process's.)
int AuthorizationGetToolExitStatus(AuthorizationRef authorization);

// In a process started by AuthorizationExecuteWithPrivileges with "-un" as
// its first argument: the NAME=VALUE words behind it, for the variables the
// relaunch passes on and no others, go into the environment.
void AdoptRelaunchSettings(int argc, char** argv);
