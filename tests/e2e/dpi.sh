#!/usr/bin/env bash
# At a display scale above 100% the window's 512 logical units become more pixels (640 at 120
# dots per inch, 768 at 144), and the picture fills the whole window at that resolution: centred,
# and in the top-left corner after O. The resolution is WHIRLWAY_E2E_DPI (144 unless set), in a
# prefix of its own: WHIRLWAY_WINEPREFIX_<DPI> if set, else the usual prefix's sibling for it.
source "$(dirname "$0")/lib.sh"

dpi=${WHIRLWAY_E2E_DPI:-144}
export WHIRLWAY_DPI=$dpi
givenPrefix=WHIRLWAY_WINEPREFIX_$dpi
if [ -n "${!givenPrefix:-}" ]; then
    export WHIRLWAY_WINEPREFIX=${!givenPrefix}
elif [ -n "${WHIRLWAY_WINEPREFIX:-}" ]; then
    case $WHIRLWAY_WINEPREFIX in
        *96) export WHIRLWAY_WINEPREFIX=${WHIRLWAY_WINEPREFIX%96}$dpi ;;
        *) export WHIRLWAY_WINEPREFIX=$WHIRLWAY_WINEPREFIX-$dpi ;;
    esac
fi
e2e_init "$@"

size=$(((512 * dpi + 48) / 96))  # the window's 512 logical units, rounded as the system scales
e2e_reference "$E2E_WORK/centred.ppm" 0x3F8C083A 0x3E96612E 1 1 "$size" "$size"
e2e_reference "$E2E_WORK/corner.ppm" 0x3F8C083A 0x3E96612E 1 0 "$size" "$size"
e2e_start
main=$(e2e_open_main) || exit 1
read -r x y w h <<<"$(e2e_geometry "$main")"
read -r sw sh <<<"$(xdotool getdisplaygeometry)"
[ "$w" = "$size" ] && [ "$h" = "$size" ] && e2e_pass "window is ${size}x$size at $dpi DPI" ||
    e2e_fail "window is ${w}x${h} at $dpi DPI, not ${size}x$size"
[ "$x" = $(((sw - w) / 2)) ] && [ "$y" = $(((sh - h) / 2)) ] && e2e_pass "window centred at $x,$y" ||
    e2e_fail "window at $x,$y; centred would be $(((sw - w) / 2)),$(((sh - h) / 2))"
count=$(e2e_wait_picture "$main" "$E2E_WORK/centred.ppm" "$E2E_WORK/shot.ppm" 10) &&
    e2e_pass "the whole window equals the ${size}x$size reference, centred" ||
    e2e_fail "the window differs from the ${size}x$size reference in $count pixels, centred"
e2e_tap o
count=$(e2e_wait_picture "$main" "$E2E_WORK/corner.ppm" "$E2E_WORK/shot.ppm" 10) &&
    e2e_pass "after O the whole window equals the ${size}x$size reference, top-left origin" ||
    e2e_fail "after O the window differs from the ${size}x$size reference in $count pixels"
e2e_tap Escape
e2e_wait_exit 15 || e2e_fail "Escape did not end the program"
[ "${E2E_STATUS:-}" = 0 ] || e2e_fail "exit code ${E2E_STATUS:-none}"
e2e_finish
