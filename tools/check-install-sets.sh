#!/usr/bin/env bash
# Fails when what ./run.sh installs holds something that only the tests use: the viewer's
# package set and the tests' set of tools/install-deps.sh share no package, ./run.sh asks for the
# viewer's set, and installing that set lists and installs no node package. Run once everything is
# installed, so that the install below returns without touching the network.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "check-install-sets: $*" >&2
  exit 1
}

# The test set is the viewer's and the tests' packages together: a name in both comes twice.
twice=$(tools/install-deps.sh --list test | sort | uniq -d)
[[ -z "$twice" ]] || fail "listed for the viewer and for the tests, or twice in one set: $(echo $twice)"

# The layer check runs before the tests' set is installed and reads the sources with git grep.
grep -qx git <(tools/install-deps.sh --list smoke) ||
  fail "git, which the layer check runs, is not installed before it (tools/install-deps.sh smoke)"

grep -qx 'tools/install-deps.sh' run.sh || fail "./run.sh does not install the viewer's set (tools/install-deps.sh alone)"

run_set=$(tools/install-deps.sh --list run)
node=$(grep -x -e 'npm:.*' -e npm -e nodejs <<<"$run_set" || true)
[[ -z "$node" ]] || fail "the viewer's set holds node or a node package: $(echo $node)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VISTREL_NPM_PREFIX="$work/npm" tools/install-deps.sh
[[ ! -e "$work/npm" ]] || fail "installing the viewer's set installed node packages into $work/npm"
echo "check-install-sets: ./run.sh installs the viewer's $(wc -l <<<"$run_set") packages and nothing of the tests"
