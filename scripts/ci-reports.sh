# Shared by the sanitizer and fuzzing stages (sourced): where a stage's sanitizer reports land,
# and how the stage fails on them.

# reports_dir BUILD: an empty folder BUILD/sanitizer-reports, printed.
reports_dir() {
  local dir="$PWD/$1/sanitizer-reports"
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "$dir"
}

# report_files STAGE DIR: prints every report file in DIR; fails when there is one.
report_files() {
  compgen -G "$2/*" >/dev/null || return 0
  local f
  for f in "$2"/*; do
    echo "==== sanitizer report $f"
    cat "$f"
  done
  echo "$1: sanitizer reports found" >&2
  return 1
}

# report_lines STAGE LOG REGEX: prints the report lines of a test log; fails when there is one.
report_lines() {
  grep -n -E "$3" "$2" || return 0
  echo "$1: sanitizer reports in the test output" >&2
  return 1
}
