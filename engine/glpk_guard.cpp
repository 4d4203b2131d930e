// GLPK's faults caught through its error hook: a long jump back to the guard, then glp_free_env.
#include "engine/glpk_guard.h"

#include <glpk.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace kintrace {

namespace {

// What the hooks of one guarded call share: where a fault jumps to and the text GLPK printed.
// The text is kept in a fixed buffer, as the terminal hook runs inside GLPK's fault path. One
// frame per thread, outside the guard's own stack frame, so that what the hooks wrote is still
// defined after the long jump.
struct GuardFrame {
  std::jmp_buf jump;
  char text[512];
  std::size_t length;
};

thread_local GuardFrame currentFrame;

extern "C" int keepGlpkText(void* info, const char* text) {
  auto* frame = static_cast<GuardFrame*>(info);
  const std::size_t room = sizeof frame->text - 1 - frame->length;
  const std::size_t size = std::min(std::strlen(text), room);
  std::memcpy(frame->text + frame->length, text, size);
  frame->length += size;
  frame->text[frame->length] = '\0';
  return 1;  // nothing reaches the terminal
}

extern "C" void leaveGlpkFault(void* info) {
  std::longjmp(static_cast<GuardFrame*>(info)->jump, 1);
}

}  // namespace

bool runGuardedGlpk(GlpkGuardedBody body, void* context, std::string& fault) {
  GuardFrame& frame = currentFrame;
  frame.length = 0;
  frame.text[0] = '\0';
  glp_term_hook(keepGlpkText, &frame);
  glp_error_hook(leaveGlpkFault, &frame);
  if (setjmp(frame.jump) != 0) {
    // GLPK's state after a fault is undefined except for this call, which frees it (hooks
    // included); the next GLPK call starts a fresh environment.
    glp_free_env();
    fault.assign(frame.text, frame.length);
    while (!fault.empty() && (fault.back() == '\n' || fault.back() == ' ')) fault.pop_back();
    return false;
  }
  body(context);
  glp_error_hook(nullptr, nullptr);
  glp_term_hook(nullptr, nullptr);
  fault.clear();
  return true;
}

}  // namespace kintrace
