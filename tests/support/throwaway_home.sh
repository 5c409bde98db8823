# Sourced by the test scripts: points HOME, the XDG folders and the editor's settings folder at a fresh
# folder below the given one, so nothing the plug-in writes (models and presets in ~/Documents, the
# window settings) reaches the real home or /var.
#   use_throwaway_home WORK_FOLDER
use_throwaway_home() {
  local home=$1/home
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
  export XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home
  export HLD720_SETTINGS_FOLDER=$home/settings
  # Documents exists up front: a process that is killed leaves what it staged in here, not in /tmp.
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$HOME/Documents"
}
