# Sourced by the test scripts: a work folder of the script's own in $work, removed when the script
# exits, after the background process whose id the named variable holds (if any) is stopped.
#   use_work_folder NAME [PID_VARIABLE]
use_work_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/hld720-$1-XXXXXX")
  work_folder_stops=${2:-}
  trap remove_work_folder EXIT
}

remove_work_folder() {
  local pid=""
  [ -n "$work_folder_stops" ] && pid=${!work_folder_stops:-}
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$work"
}
