# shellcheck shell=bash
# What the scripts of tools/ share; each sources it first:
#   root=$(cd "$(dirname "$0")/.." && pwd)
#   . "$root/tools/lib.sh"
# It sets `set -euo pipefail`, names the script for messages ($me) and reads
# the table of releases and architectures, tools/platforms, once.
set -euo pipefail
: "${root:?tools/lib.sh needs root, the top of the tree, set first}"
me=tools/$(basename "$0")
platforms="$root/tools/platforms"

# die MESSAGE...: says what is wrong, with the script's name, and stops the
# script. Inside $(...) or a pipeline only a subshell would end, and the
# script would go on with an empty word into a second, wrong message: the
# subshell stops the script too, which then ends without another word.
script_pid=$BASHPID
trap 'exit 2' USR1
die() {
  echo "$me: $*" >&2
  [ "$BASHPID" = "$script_pid" ] || kill -s USR1 "$script_pid"
  exit 2
}

# as_root COMMAND...: runs COMMAND as root, through sudo when not root.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# host_release: this machine's Debian release, by codename; it must be one
# the table names.
host_release() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  known release "$codename" ||
    die "this machine's Debian release '${codename:-?}' is not in" \
      "tools/platforms: add its line there"
  echo "$codename"
}

# apt_locked COMMAND...: COMMAND as root, holding the lock that every apt
# run of these scripts takes on this machine. apt takes the lock of its
# lists without waiting, so two set-ups that meet (a part's, and one in the
# background) would stop one of them; with this one waits its turn.
apt_lock=/run/lock/quorval-apt
apt_locked() {
  as_root mkdir -p "$(dirname "$apt_lock")"
  as_root flock "$apt_lock" "$@"
}

# werror: ON under CI, where compiler warnings are errors, OFF elsewhere.
werror() {
  if [ -n "${CI:-}" ]; then echo ON; else echo OFF; fi
}

# --- The table ---------------------------------------------------------------

# Read here, once, with the shell's own words: each line by its kind and
# name (table_words), and the names of each kind in the table's order.
declare -A table_words=()
release_names=()
arch_names=()
read_table() {
  local line words columns number=0 bad=0
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    read -ra words <<<"$line"
    case "${words[0]:-}" in
      release) columns=6 ;;
      arch) columns=8 ;;
      *) continue ;;
    esac
    if [ ${#words[@]} -ne "$columns" ]; then
      echo "$platforms:$number: a ${words[0]} line has ${#words[@]}" \
        "columns, not $columns" >&2
      bad=1
      continue
    fi
    table_words["${words[0]} ${words[1]}"]="${words[*]}"
    if [ "${words[0]}" = release ]; then
      release_names+=("${words[1]}")
    else
      arch_names+=("${words[1]}")
    fi
  done <"$platforms"
  [ "$bad" -eq 0 ] || die "tools/platforms is malformed"
}
read_table

# known KIND NAME: whether the table has a line of that kind (release or
# arch) and name; silent.
known() {
  [ -n "${table_words["$1 $2"]+set}" ]
}
# releases / arches: every name, in the table's order.
releases() { printf '%s\n' "${release_names[@]}"; }
arches() { printf '%s\n' "${arch_names[@]}"; }
# field KIND NAME COLUMN: one column (1-based, the kind's word first) of
# NAME's line; an unknown NAME stops with a message. field_of sets
# looked_up to it instead, sparing a loop the subshell of $(field ...).
field_of() {
  local words names
  known "$1" "$2" || {
    if [ "$1" = release ]; then names=${release_names[*]}; else names=${arch_names[*]}; fi
    die "no $1 '$2' in tools/platforms (it names: $names)"
  }
  read -ra words <<<"${table_words["$1 $2"]}"
  looked_up=${words[$3 - 1]}
}
field() {
  field_of "$@"
  echo "$looked_up"
}
release_number() { field release "$1" 3; }
release_llvm() { field release "$1" 4; }
# words_of TEXT: a comma-separated column, one word a line; - is none.
words_of() {
  local word
  [ "$1" = - ] && return
  for word in ${1//,/ }; do echo "$word"; done
}
# release_compilers RELEASE: one compiler a line.
release_compilers() { words_of "$(field release "$1" 5)"; }
# release_checks RELEASE: one check a line.
release_checks() { words_of "$(field release "$1" 6)"; }
# has_check RELEASE CHECK: whether RELEASE's checks name CHECK.
has_check() {
  local check
  for check in $(release_checks "$1"); do
    [ "$check" = "$2" ] && return 0
  done
  return 1
}
arch_triplet() { field arch "$1" 3; }
arch_multiarch() {
  local multiarch
  multiarch=$(field arch "$1" 4)
  [ "$multiarch" = - ] && multiarch=$(arch_triplet "$1")
  echo "$multiarch"
}
arch_emulator() { field arch "$1" 6; }

# rank RELEASE: its place in time, for the ranges; unstable after all.
# rank_of puts it in looked_up.
rank_of() {
  field_of release "$1" 3
  if [ "$looked_up" = sid ]; then looked_up=9999; fi
}
rank() {
  rank_of "$1"
  echo "$looked_up"
}
# in_range RELEASE RANGE: whether RANGE (12-, -12, 12-13, 13 or -) holds it.
in_range() {
  local number low high
  rank_of "$1"
  number=$looked_up
  case "$2" in
    -) return 1 ;;
    [0-9]*-[0-9]* | [0-9]*- | -[0-9]*) low=${2%-*} high=${2#*-} ;;
    [0-9]*) low=$2 high=$2 ;;
    *) die "tools/platforms: '$2' is no range of release numbers" ;;
  esac
  [ "${low:-0}" -le "$number" ] && [ "$number" -le "${high:-9999}" ]
}
# cross_compiler HOST ARCH: whether Debian HOST ships a cross compiler for
# ARCH.
cross_compiler() {
  field_of arch "$2" 8
  in_range "$1" "$looked_up"
}
# library_release HOST ARCH: the release whose archive gives ARCH's libraries
# on a machine of Debian HOST: HOST's own when it has ARCH, else the nearest
# that does, the older on a tie.
library_release() {
  local host=$1 arch=$2 range release best='' distance best_distance index=0 \
    host_index=0
  field_of arch "$arch" 7
  range=$looked_up
  in_range "$host" "$range" && { echo "$host"; return; }
  for release in "${release_names[@]}"; do
    [ "$release" = "$host" ] && host_index=$index
    index=$((index + 1))
  done
  index=0
  for release in "${release_names[@]}"; do
    if in_range "$release" "$range"; then
      distance=$((index > host_index ? index - host_index : host_index - index))
      if [ -z "$best" ] || [ "$distance" -lt "$best_distance" ]; then
        best=$release best_distance=$distance
      fi
    fi
    index=$((index + 1))
  done
  [ -n "$best" ] || die "no release in tools/platforms has $arch's libraries"
  echo "$best"
}
# newer RELEASE THAN: whether RELEASE comes after THAN.
newer() {
  [ "$(rank "$1")" -gt "$(rank "$2")" ]
}
# release_name RELEASE: "Debian 12" or "unstable", for messages and tables;
# release_name_of puts it in looked_up.
release_name_of() {
  field_of release "$1" 3
  if [ "$looked_up" = sid ]; then looked_up=unstable; else looked_up="Debian $looked_up"; fi
}
release_name() {
  release_name_of "$1"
  echo "$looked_up"
}

# --- Time budgets ------------------------------------------------------------

# The budgets of tools/budgets, by name, read once as the table is.
declare -A budgets=()
read_budgets() {
  local line words number=0 bad=0
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line=${line%%#*}
    read -ra words <<<"$line"
    [ ${#words[@]} -gt 0 ] || continue
    if [ ${#words[@]} -ne 2 ] || [[ ! ${words[1]} =~ ^[1-9][0-9]*$ ]]; then
      echo "$root/tools/budgets:$number: not a name and a number of seconds" >&2
      bad=1
      continue
    fi
    budgets[${words[0]}]=${words[1]}
  done <"$root/tools/budgets"
  [ "$bad" -eq 0 ] || die "tools/budgets is malformed"
}
read_budgets
# budget NAME: NAME's budget in seconds.
budget() {
  [ -n "${budgets[$1]+set}" ] || die "no budget '$1' in tools/budgets"
  echo "${budgets[$1]}"
}

# within NAME COMMAND...: COMMAND (a program, or a function of this library),
# stopped (TERM, then KILL 30 s later) with
# everything it started when it runs past NAME's budget; it then says so and
# returns 124. Under a deadline (QUORVAL_DEADLINE, the clock's second when
# the system it runs in is stopped) the budget ends a minute before it at
# the latest, so the parts' summary is still printed. timeout runs COMMAND
# in a process group of its own, which a key pressed at the terminal no
# longer reaches: this script's INT or TERM is handed on to it.
within_pid=
within() {
  local name=$1 seconds status=0 left
  shift
  seconds=$(budget "$name")
  if [ -n "${QUORVAL_DEADLINE:-}" ]; then
    left=$((QUORVAL_DEADLINE - 60 - $(date +%s)))
    [ "$left" -gt 0 ] || left=1
    [ "$left" -ge "$seconds" ] || seconds=$left
  fi
  if declare -F "$1" >/dev/null; then
    # One of this library's functions (as_root, inside, ...), which
    # timeout can only start in a new shell that has it.
    timeout --kill-after=30 "$seconds" bash -c \
      'root=$1; shift; . "$root/tools/lib.sh"; trap - EXIT; "$@"' "$0" \
      "$root" "$@" &
  else
    timeout --kill-after=30 "$seconds" "$@" &
  fi
  within_pid=$!
  trap 'kill -TERM "$within_pid" 2>/dev/null; wait "$within_pid"; exit 130' \
    INT TERM
  wait "$within_pid" || status=$?
  trap - INT TERM
  within_pid=
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "$me: $name ran past its budget of ${seconds}s (tools/budgets)" \
      "and was stopped" >&2
    return 124
  fi
  return "$status"
}

# processor_seconds USER SYSTEM: sets the variables USER and SYSTEM to the
# user and system seconds of this script's finished children so far, whole
# numbers: the second line of bash's own `times`, which must run in this
# shell, not in $(...) (a subshell's children are not these).
processor_seconds() {
  local times_file children_user children_system
  times_file=$(mktemp)
  times >"$times_file"
  { read -r _ _ && read -r children_user children_system; } <"$times_file"
  rm -f "$times_file"
  printf -v "$1" %s "$(seconds_of "$children_user")"
  printf -v "$2" %s "$(seconds_of "$children_system")"
}
# seconds_of 1m2.345s: 62.
seconds_of() {
  local minutes=${1%%m*} seconds=${1#*m}
  seconds=${seconds%s}
  echo $((minutes * 60 + ${seconds%.*}))
}

# --- Building ----------------------------------------------------------------

# configure_build BUILD [OPTION...]: configures BUILD, a Release build
# unless an option says otherwise, with warnings as errors under CI, and
# builds it. An OPTION is one of CMake's (-D...), or --target NAME (builds
# that alone; again for more).
configure_build() {
  local build=$1 options=() targets=()
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --target) targets+=(--target "$2"); shift 2 ;;
      -D*) options+=("$1"); shift ;;
      *) die "configure_build: no option '$1'" ;;
    esac
  done
  # Chained: a caller's `|| ...` turns set -e off in here.
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DQUORVAL_WARNINGS_AS_ERRORS="$(werror)" "${options[@]}" </dev/null &&
    cmake --build "$build" -j "$(nproc)" "${targets[@]}" </dev/null
}
# configure_build_test BUILD [OPTION...]: configure_build, then the suite;
# --tests REGEX runs those tests alone.
configure_build_test() {
  local build=$1 options=() tests=()
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --tests) tests+=(-R "$2"); shift 2 ;;
      *) options+=("$1"); shift ;;
    esac
  done
  configure_build "$build" "${options[@]}" &&
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${tests[@]}" \
      </dev/null
}

# Debug information for the sanitizers' and the fuzzer's reports: file and
# line of each frame, no more (-g's variables and types cost the compiler
# a third more time).
# shellcheck disable=SC2034 # for the scripts that build so
sanitizer_debug_info=(
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG")

# build_gtest PREFIX CMAKE-OPTION...: GoogleTest from the source Debian's
# googletest package ships, built with those options and installed in
# PREFIX, where Debian's libgtest.a does not fit (another C++ library, or a
# newer release's GCC than the cross linker).
build_gtest() {
  local prefix=$1 work="$1.gtest-build"
  shift
  rm -rf "$work"
  # Nothing here uses GoogleMock.
  cmake -S /usr/src/googletest -B "$work" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF "$@" \
    </dev/null >/dev/null
  cmake --build "$work" -j "$(nproc)" </dev/null >/dev/null
  cmake --install "$work" </dev/null >/dev/null
  rm -rf "$work"
}

# fetch_packages RELEASE ARCH DIR PACKAGE...: downloads RELEASE's ARCH
# packages into DIR with a private apt state (the host's keys, the host's
# mirror), so the host's packages and dpkg architectures stay as they are.
fetch_packages() {
  local release=$1 arch=$2 dir=$3 state
  shift 3
  state="$dir/.apt"
  mkdir -p "$state/lists/partial" "$state/cache"
  : >"$state/status"
  "$root/tools/debian-sources" "$release" >"$state/sources.list"
  local apt=(apt-get -qq
    -o "APT::Architecture=$arch" -o "APT::Architectures=$arch"
    -o "Dir::State=$state" -o "Dir::State::Lists=$state/lists"
    -o "Dir::State::status=$state/status" -o "Dir::Cache=$state/cache"
    -o "Dir::Etc::SourceList=$state/sources.list"
    -o "Dir::Etc::SourceParts=$state/none"
    -o "Acquire::Languages=none" -o "APT::Sandbox::User=$(id -un)")
  within apt "${apt[@]}" update </dev/null >&2
  (cd "$dir" && within apt "${apt[@]}" download "$@" </dev/null >&2)
  rm -rf "$state"
}

# --- Systems and chroots -----------------------------------------------------

# enter DIR COMMAND...: runs COMMAND on this machine, as root, with DIR's
# /proc, /sys and /dev mounted and DIR itself a mount point (as a machine's
# root is, for the mounts the package checks make inside), in a mount
# namespace of its own: the mounts vanish with it, however it ends.
enter() {
  as_root unshare --mount --propagation private sh -ec '
    dir=$1
    shift
    mount --bind "$dir" "$dir"
    mount -t proc proc "$dir/proc"
    mount -t sysfs sysfs "$dir/sys"
    mount --rbind /dev "$dir/dev"
    exec "$@"' sh "$@" </dev/null
}
# login_env: the words that start a command in a login's environment, as
# root: nothing of this one's but CI, the run's deadline and the releases
# whose systems the run makes (QUORVAL_SYSTEMS).
login_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
  DEBIAN_FRONTEND=noninteractive ${CI:+CI="$CI"}
  ${QUORVAL_DEADLINE:+QUORVAL_DEADLINE="$QUORVAL_DEADLINE"}
  ${QUORVAL_SYSTEMS:+QUORVAL_SYSTEMS="$QUORVAL_SYSTEMS"})
# inside DIR COMMAND...: runs COMMAND inside the system or chroot DIR, as
# root, in a login's environment.
inside() {
  local dir=$1
  shift
  enter "$dir" chroot "$dir" "${login_env[@]}" "$@"
}

# Root's trees (systems, chroots) under build/ that this script made; they go
# when it ends, passed or failed, so the user's `rm -rf build` works after any
# run. QUORVAL_KEEP=1 keeps them when the script fails, for a look; it then
# says where they are and how to remove them. Removing one never crosses
# into a file system mounted inside it (a /proc or /dev that a killed run
# left there): that would be the machine's own.
root_trees=()
# make_root_tree DIR: DIR is removed, then taken as one of them.
make_root_tree() {
  as_root rm -rf --one-file-system "$1"
  root_trees+=("$1")
}
# remove_at_exit PATH...: PATH (the script's own, not root's) goes when the
# script ends.
remove_at_exit() {
  scratch_paths+=("$@")
}
scratch_paths=()
on_exit() {
  local status=$? tree
  # What runs in the background (chroots being made) ends first.
  wait
  [ "$status" -eq 0 ] || echo "$me: stopped (status $status)" >&2
  [ ${#scratch_paths[@]} -eq 0 ] || rm -rf "${scratch_paths[@]}"
  [ ${#root_trees[@]} -gt 0 ] || return "$status"
  if [ "$status" -ne 0 ] && [ -n "${QUORVAL_KEEP:-}" ]; then
    for tree in "${root_trees[@]}"; do
      [ -e "$tree" ] && echo "$me: kept $tree (root's; remove it with:" \
        "sudo rm -rf $tree)" >&2
    done
    return "$status"
  fi
  [ "$status" -eq 0 ] || echo "$me: removing ${root_trees[*]}" \
    "(QUORVAL_KEEP=1 keeps a failed run's)" >&2
  as_root rm -rf --one-file-system "${root_trees[@]}"
  return "$status"
}
trap on_exit EXIT

# --- The minimum toolchain ---------------------------------------------------

# oldest FAMILY: the oldest g++, clang++ or libc++ version CI builds with,
# the minimum (cmake/MinimumToolchain.cmake reads it alike): across the
# releases CI runs on (those with an LLVM), their further compilers
# (FAMILY-N) and their LLVM's clang and libc++.
oldest() {
  local release llvm version
  version=$(for release in $(releases); do
    llvm=$(release_llvm "$release")
    [ "$llvm" = - ] && continue
    release_compilers "$release"
    echo "clang++-$llvm"
    echo "libc++-$llvm"
  done | awk -F- -v family="$1" '$1 == family && $2 ~ /^[0-9]+$/ { print $2 }' |
    sort -n | head -n 1)
  [ -n "$version" ] ||
    die "tools/platforms names no $1 on a release with an LLVM"
  echo "$version"
}
