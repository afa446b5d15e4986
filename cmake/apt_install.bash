# apt_install PACKAGE: installs a Debian package with apt-get (the package
# lists brought up to date once per script); true when it could be
# installed. Sourced by cmake/need_packages.sh and bench/run_bench.sh.
apt_updated=0
apt_install() {
  command -v apt-get > /dev/null || return 1
  if [ "$apt_updated" -eq 0 ]; then
    apt-get update -qq > /dev/null 2>&1 || true
    apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$1" > /dev/null 2>&1
}
