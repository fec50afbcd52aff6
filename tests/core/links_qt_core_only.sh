#!/usr/bin/env bash
# Fails when the rules library reaches beyond Qt Core or up into the layers above it: a header of
# the GUI or of a layer above included by one of its files, a library of the GUI among everything
# it links, or a symbol of the GUI libraries it uses.
#   links_qt_core_only.sh SOURCE_DIR ARCHIVE LINKED NM INCLUDE_DIR... -- LIBRARY...
set -euo pipefail
sources=$1 archive=$2 linked=$3 nm=$4
shift 4
includes=()
while [[ $1 != -- ]]; do includes+=("$1"); shift; done
shift
failed=0

while IFS= read -r line; do
    header=$(sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$line")
    if [[ $header =~ ^(gui|app|updates|daemon)/ ]]; then
        echo "includes a header of a layer above: $line"
        failed=1
    fi
    for folder in "${includes[@]}"; do
        if [[ -e $folder/$header || $header == "$(basename "$folder")/"* ]]; then
            echo "includes a GUI header: $line"
            failed=1
        fi
    done
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include' "$sources"/*.h "$sources"/*.cpp)

for library in ${linked//;/ }; do
    case $library in
    *Widgets* | *Qt6::Gui* | *OpenGL*)
        echo "links $library"
        failed=1
        ;;
    esac
done

used=$(mktemp) defined=$(mktemp)
trap 'rm -f "$used" "$defined"' EXIT
"$nm" -u "$archive" | awk '{ print $NF }' | sort -u >"$used"
for library in "$@"; do
    "$nm" -D --defined-only "$library" | awk '{ sub(/@.*/, "", $NF); print $NF }'
done | sort -u >"$defined"
shared=$(comm -12 "$used" "$defined")
if [[ -n $shared ]]; then
    echo "uses symbols of the GUI libraries:"
    echo "$shared"
    failed=1
fi
exit $failed
