# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154  # a recipe: scripts/testbed.sh sets and reads its variables
# The window and its privileged helper as a desktop user starts them: a real
# polkit with pkexec, the Qt run-time the program needs (its build is bound in
# by the test, with the polkit action), systemd-timesyncd for the repair
# steps, the window's font (so its controls lie where a test clicks),
# and two users: "allowed", whom a rule lets start the helper without a
# password, and "denied", whom a rule refuses it.
packages=(polkitd pkexec systemd-timesyncd procps
  libqt6widgets6 libqt6gui6 libqt6svg6 libqt6dbus6 qt6-qpa-plugins libcanberra0 fonts-dejavu-core fonts-wine)

customize() {
  chroot "$root" useradd --create-home --user-group allowed
  chroot "$root" useradd --create-home --user-group denied
  cat >"$root/etc/polkit-1/rules.d/50-chronalt-testbed.rules" <<'RULES'
polkit.addRule(function(action, subject) {
  if (action.id != "local.chronalt.privileged") return polkit.Result.NOT_HANDLED;
  if (subject.user == "allowed") return polkit.Result.YES;
  if (subject.user == "denied") return polkit.Result.NO;
  return polkit.Result.NOT_HANDLED;
});
RULES
  timesyncd_on_loopback
}
