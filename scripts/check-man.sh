#!/usr/bin/env bash
# Checks the manual pages in man/ as a reader sees them:
#   - mandoc finds nothing to say at style level (beyond the pages of this
#     suite not being installed here);
#   - header and footer name the suite and the version of project(VERSION),
#     under mandoc and under man (groff);
#   - the sentences the README quotes from a page are in the page's rendered
#     text, word for word: a word that mdoc takes for a macro (No, At, An, ...)
#     or punctuation that loses its spaces shows up here.
# Usage: scripts/check-man.sh
set -euo pipefail
cd "$(dirname "$0")/.."

OWN_PAGE_NOT_FOUND='referenced manual not found: Xr (diskmon|oxlist|oxconv) 1|outdated mandoc.db'
VERSION=$(sed -n 's/^project(ORVEX VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || { echo "check-man: no project(ORVEX VERSION ...) in CMakeLists.txt"; exit 1; }

# page <TAB> sentence: what the README quotes from that page.
QUOTES=$(
  cat <<'EOF'
oxlist	No matching Files or DOSPaths found.
oxlist	oxlist: Path not found: Z:\TMP\NOPE\DIR
diskmon	! " # $ % & ' ( ) + - . ; =
EOF
)

failed=0
fail() {
  echo "$*"
  failed=1
}

# The page as text on one line: overstrike gone, every run of blanks one space.
rendered() {  # page
  mandoc -T utf8 "man/$1.1" | col -b | tr -s '[:space:]' ' '
}

for source in man/*.1; do
  page=$(basename "$source" .1)
  lint=$(mandoc -T lint -W style "$source" 2>&1 | grep -Ev "$OWN_PAGE_NOT_FOUND" || true)
  [ -z "$lint" ] || fail "$lint"
  grep -qx "\.Os ORVEX $VERSION" "$source" || fail "$source: .Os is not 'ORVEX $VERSION' (project(VERSION))"
  for shown in "mandoc -T utf8 $source" "env MANWIDTH=80 man -l $source"; do
    text=$($shown 2>/dev/null | col -b)
    head -n 1 <<<"$text" | grep -q "BSD" && fail "$source: $shown: header names BSD: $(head -n 1 <<<"$text")"
    tail -n 1 <<<"$text" | grep -q "ORVEX $VERSION" || fail "$source: $shown: footer lacks ORVEX $VERSION"
  done
done

readme=$(tr -s '[:space:]' ' ' <README.md)
while IFS=$'\t' read -r page sentence; do
  grep -qF -- "$sentence" <<<"$readme" || fail "README.md no longer quotes '$sentence' (update scripts/check-man.sh)"
  rendered "$page" | grep -qF -- "$sentence" || fail "$page(1) does not show '$sentence' as the README quotes it"
done <<<"$QUOTES"

[ $failed -eq 0 ] || exit 1
echo "manual pages: lint-clean, ORVEX $VERSION in header and footer, README quotes shown as written"
