#!/bin/sh
# Refreshes the English translation's message list from the sources: new texts come in
# unfinished, texts no longer in the program go. With an argument, the refreshed copy is written
# there instead and translations/tavix_en.ts is left alone (the translation check uses that).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
source_ts="$root/translations/tavix_en.ts"
ts=${1:-$source_ts}
if [ "$ts" != "$source_ts" ]; then
    cp "$source_ts" "$ts"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The category table's texts reach the program through a file the build writes; give lupdate the
# same calls.
awk -F '\t' '/^#/ { next }
!header { for (i = 1; i <= NF; i++) column[$i] = i; header = 1; next }
{
    split("hint caption undo", texts, " ")
    for (t = 1; t <= 3; t++)
        if (column[texts[t]]) printf "QT_TRANSLATE_NOOP(\"Category\", \"%s\");\n", $column[texts[t]]
}' "$root/src/ui/categories.tsv" > "$work/CategoryTexts.cpp"
lupdate=/usr/lib/qt6/bin/lupdate
[ -x "$lupdate" ] || lupdate=lupdate
"$lupdate" -silent -locations none -no-obsolete -no-ui-lines -source-language zh_CN \
    -target-language en "$root/src" "$work/CategoryTexts.cpp" -ts "$ts"
