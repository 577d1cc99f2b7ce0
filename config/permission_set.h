#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace parlune::config {

enum class Context { Local, Remote };

struct Grant {
  std::vector<std::string> windows;  // label patterns
  Context context = Context::Local;
};

struct Scope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct PermissionSet {
  std::string local_origin;
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;  // command key -> grants
  // The program's own commands that are granted as the services' are (by window and origin).
  // Its other own commands (take_crash_reports) need no grant and are not listed.
  std::map<std::string, std::vector<Grant>, std::less<>> program_commands;
  std::map<std::string, Scope, std::less<>> scopes;                // service -> its scope
};

struct AclDecision {
  bool allowed = false;
  std::string refusal;  // "Command <key> not allowed by ACL" when refused
};

// The grants of the window "main": the shell-service commands its own pages may call.
PermissionSet build_main_permissions();

// Whether the command needs a grant: every shell-service command ("plugin:...") and the
// program's own commands listed in program_commands.
bool needs_grant(const PermissionSet& set, std::string_view key);

// Whether the page at origin in the window labelled window_label may call the command key
// ("plugin:fs|write_file", or a listed program command). Origins compare exactly.
AclDecision check(const PermissionSet& set, std::string_view key, std::string_view window_label,
                  std::string_view origin);

}  // namespace parlune::config
