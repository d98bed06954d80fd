#!/usr/bin/env bash
# The first key pressed after a dialog closed on a click acts. The start-up help box, the values
# box, and the help opened again by Return are each closed by a click on their OK button, with
# nothing else done in between; Left is then held for about a second and must step el, read back
# through the values box.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

defaultEl=1.0940010548
elStep=0.00023

# clickOk WINDOW_ID: clicks the dialog's OK button, found in a screenshot of the dialog: going up
# the middle column from just above the bottom edge, the first run of pixels unlike the dialog's
# background is the button.
clickOk() {
    local id=$1 x y w h column background top bottom row colour
    read -r x y w h <<<"$(e2e_geometry "$id")"
    [ -n "$h" ] || return 1
    column=$E2E_WORK/column.txt
    import -window root -crop "1x${h}+$((x + w / 2))+${y}" +repage -depth 8 txt:- 2>/dev/null |
        awk -F'[,: ]+' 'NR > 1 { print $2, $5 }' >"$column" || return 1
    background=$(awk -v row=$((h - 6)) '$1 == row { print $2 }' "$column")
    [ -n "$background" ] || return 1
    bottom=
    top=
    for ((row = h - 6; row > h / 2; row--)); do
        colour=$(awk -v row="$row" '$1 == row { print $2 }' "$column")
        if [ "$colour" != "$background" ]; then
            bottom=${bottom:-$row}
            top=$row
        elif [ -n "$bottom" ]; then
            break
        fi
    done
    [ -n "$bottom" ] || return 1
    xdotool mousemove --sync $((x + w / 2)) $((y + (top + bottom) / 2)) click 1
}

# readEl: opens the values box with I and sets EL to el as its text shows it ("" when it shows
# none), and VALUES to the box's id; the box stays open. Runs in the script's own shell, like
# e2e_copy_field.
EL=
VALUES=
readEl() {
    EL=
    e2e_tap i
    VALUES=$(e2e_find "$E2E_TITLE_VALUES" 10) || return 1
    e2e_copy_field "$VALUES"
    case $E2E_COPIED in
        'el = '*) EL=$(awk -v text="$E2E_COPIED" 'BEGIN { split(text, word, " "); print word[3] }') ;;
    esac
    [ -n "$EL" ]
}

# holdLeftAfterClick DIALOG_ID CASE: closes the dialog with a click on OK, holds Left for a second,
# and checks that el grew from EL; leaves the new el in EL and the values box open. Fails when the
# run cannot go on.
holdLeftAfterClick() {
    local id=$1 case=$2 before=$EL steps
    clickOk "$id" || { e2e_fail "$case: no OK button found"; return 1; }
    e2e_closed "$id" 10 || { e2e_fail "$case: the click did not close the dialog"; return 1; }
    e2e_hold 1 Left
    readEl || { e2e_fail "$case: the values box did not show el ('$E2E_COPIED')"; return 1; }
    steps=$(awk -v el="$EL" -v before="$before" -v step="$elStep" 'BEGIN { printf "%.0f", (el - before) / step }')
    if awk -v el="$EL" -v before="$before" 'BEGIN { exit !(el > before) }'; then
        e2e_pass "$case, then Left held for 1 s: el $before -> $EL (about $steps steps)"
    else
        # Counted, but the run goes on: the values box is open as after a pass.
        e2e_fail "$case, then Left held for 1 s: el $before -> $EL"
    fi
}

# closeValues: closes the open values box with Escape.
closeValues() {
    e2e_focus "$VALUES"
    e2e_tap Escape
    e2e_closed "$VALUES" 10 || { e2e_fail "Escape did not close the values box"; return 1; }
    e2e_running || { e2e_fail "the program ended with the Escape that closed the values box"; return 1; }
}

e2e_start
help=$(e2e_find "$E2E_TITLE_HELP" 30) || e2e_fatal "the help box did not appear"
main=$(e2e_find "$E2E_TITLE_MAIN" 5) || e2e_fatal "no window titled $E2E_TITLE_MAIN"
EL=$defaultEl
holdLeftAfterClick "$help" "start-up help closed by a click on OK" &&
    holdLeftAfterClick "$VALUES" "values box closed by a click on OK" &&
    closeValues && {
        e2e_front "$main"
        e2e_tap Return
        help=$(e2e_find "$E2E_TITLE_HELP" 10) || { e2e_fail "Return did not open the help again"; false; }
    } &&
    holdLeftAfterClick "$help" "help opened again by Return, closed by a click on OK" &&
    closeValues
e2e_finish
