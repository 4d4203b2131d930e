#pragma once

// A guard around calls into GLPK. GLPK reports an internal fault (a failed assertion, an argument
// it refuses, a scale factor it cannot form) by printing a message and aborting the process; the
// guard turns such a fault into a return value instead. Private to the engine library.

#include <string>

namespace kintrace {

// Code run behind the guard. It may call any GLPK routine. Its own frame and every frame it
// calls between two GLPK calls must hold no object with a non-trivial destructor, because a fault
// inside GLPK leaves it by a long jump that skips destructors.
using GlpkGuardedBody = void (*)(void* context);

// Runs body(context) with GLPK's error hook and terminal hook set for this thread: all terminal
// output of GLPK is swallowed (the text of a fault is kept for `fault`), and a fault returns here
// through a long jump, after which GLPK's environment of this thread is freed with glp_free_env,
// the recovery GLPK documents. Every GLPK object the body created is gone after a fault, so it must
// not be used or deleted again. Returns true when the body ran to its end, false after a fault,
// with GLPK's message in `fault` (empty when it printed none). Debian's GLPK keeps its environment
// per thread (checked by the engine's tests); callers still serialise their GLPK work, so that
// freeing the environment cannot touch another thread's problems on a build that shares one.
bool runGuardedGlpk(GlpkGuardedBody body, void* context, std::string& fault);

}  // namespace kintrace
