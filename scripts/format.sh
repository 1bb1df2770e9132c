#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format, or with --check lists the files that
# differ from it and fails. ROOT (default: the repository) is the tree to look at; its own
# .clang-format, or the repository's, decides.
#   scripts/format.sh [--check] [ROOT]
set -euo pipefail
check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
style=file
[[ -f $root/.clang-format ]] || style="file:$(cd "$(dirname "$0")/.." && pwd)/.clang-format"
command -v clang-format >/dev/null || { echo "format: clang-format is not installed (scripts/setup.sh installs it)" >&2; exit 2; }

# The sources git knows of, or every source below ROOT when it is not a checkout.
if git -C "$root" rev-parse --show-toplevel >/dev/null 2>&1 &&
   [[ $(git -C "$root" rev-parse --show-toplevel) == "$root" ]]; then
  mapfile -t files < <(git -C "$root" ls-files -- '*.cpp' '*.h' | sed "s|^|$root/|")
else
  mapfile -t files < <(find "$root" -name build -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print | sort)
fi
((${#files[@]})) || exit 0

if ((check == 0)); then
  clang-format --style="$style" -i "${files[@]}"
  exit 0
fi
# clang-format names each file that differs in its "FILE:LINE:COL: error:" lines.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 32 -P "$(nproc)" clang-format --style="$style" --dry-run -Werror 2>&1 >/dev/null |
  sed -n 's|^\(.*\):[0-9]*:[0-9]*: error:.*|\1|p' | sort -u | sed "s|^$root/||")
if ((${#bad[@]})); then
  echo "format: ${#bad[@]} file(s) differ from .clang-format (scripts/format.sh formats them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
