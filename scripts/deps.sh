# Installs the Debian packages the build, the program and the tests need.
# Sourced by scripts/run and scripts/test; quiet when nothing is missing.
VELLUMARK_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev qt6-qpa-plugins
  libzip-dev libpugixml-dev
  # libzip's CMake package insists that its tools are installed
  zipcmp zipmerge ziptool
  # the fuzz target of the built-in engine
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libreoffice-calc-nogui libreoffice-dev
  # the tests change text, presentation and drawing documents LibreOffice opens
  libreoffice-writer-nogui libreoffice-impress-nogui libreoffice-draw-nogui
  fonts-liberation xvfb xauth
  # the test that reads the order of a run's saves from a trace of its system calls
  strace
)

vellumark_install_deps() {
  local missing=()
  local pkg
  for pkg in "${VELLUMARK_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
