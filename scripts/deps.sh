# Debian packages the project needs to build, run and test. Sourced by the other scripts.
VANTEL_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qcoro-qt6-dev qtkeychain-qt6-dev
  libgl-dev fonts-sora fonts-material-design-icons-iconfont
  xvfb xauth dbus dbus-x11 python3-dbusmock gnome-keyring
  openbox xdotool wmctrl x11-utils
  clang libclang-rt-14-dev
)

vantel_install_missing() {
  local missing=()
  local p
  for p in "${VANTEL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
