# Sourced by the test and main-job scripts: a Wine prefix of our own in the
# build tree (Hungarian locale, code page 1250, Windows 7), an Xvfb display and
# a persistent wineserver for the run. `wine_env_up <build dir>` starts them,
# `wine_env_down` stops what it started.

wine_env_up() {
  local build_dir=$1
  export WINEPREFIX="$build_dir/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
  export LC_ALL=hu_HU.UTF-8
  export WINEARCH=win64
  # Wine links parts of the user profile to $HOME; a home of the run's own
  # keeps anything a test deletes in the profile inside the build tree.
  export HOME="$build_dir/wine-home"
  mkdir -p "$HOME"

  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    local n
    for n in $(seq 90 140); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      WINE_ENV_XVFB_PID=$!
      export DISPLAY=":$n"
      break
    done
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  fi

  if [ ! -f "$WINEPREFIX/.kv-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    # A new prefix links Desktop, Documents, Templates and the like to the
    # host's home; make every one of them a real folder inside the prefix.
    local link
    while IFS= read -r -d '' link; do
      rm -f "$link"
      mkdir -p "$link"
    done < <(find "$WINEPREFIX/drive_c/users" -type l -print0)
    wine reg add 'HKCU\Software\Wine' /v Version /d win7 /f >/dev/null 2>&1
    # Without a window manager, Wine's managed windows take seconds to hide;
    # unmanaged ones hide at once.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    # Test drives of every type (fixed, CD-ROM, network); Wine reads drive
    # types when its server starts, so before the persistent one below.
    bash "$(dirname "${BASH_SOURCE[0]}")/../testkit/wine-drives.sh" "$WINEPREFIX"
    touch "$WINEPREFIX/.kv-ready"
  elif [ ! -L "$WINEPREFIX/dosdevices/d:" ] || [ ! -d "$WINEPREFIX/kv-drives" ]; then
    # A prefix that lost its test drives gets them back.
    bash "$(dirname "${BASH_SOURCE[0]}")/../testkit/wine-drives.sh" "$WINEPREFIX"
  fi
  # Exits with 2 when a server of this prefix already runs, which serves as well.
  wineserver -p || true
  wine cmd /c exit >/dev/null 2>&1 || true
}

wine_env_down() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then
    kill "$WINE_ENV_XVFB_PID" >/dev/null 2>&1 || true
    unset WINE_ENV_XVFB_PID
  fi
}
