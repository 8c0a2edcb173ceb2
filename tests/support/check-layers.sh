#!/bin/sh
# check-layers.sh SRC "FOLDER..."
# Checks the layering of the folders of SRC, given highest first ("." is SRC itself): a
# folder includes only headers of its own, of the folders after it, or from elsewhere. A
# folder's private/ subfolder counts as the folder. Every include of a header from a folder
# before it is named, and the check fails.
set -eu
src=${1:?usage: check-layers.sh SRC "FOLDER..."}
order=${2:?usage: check-layers.sh SRC "FOLDER..."}

# Whether folder f (or its private/ subfolder) holds the header name.
holds() {
    [ -f "$src/$1/$2" ] || [ -f "$src/$1/private/$2" ]
}

# The folder of the header name, looked up in the order above; empty when none has it.
folderOf() {
    for f in $order; do
        if holds "$f" "$1"; then
            echo "$f"
            return
        fi
    done
}

fail=0
# A new folder has to take its place in the order first.
for dir in "$src"/*/; do
    name=$(basename "$dir")
    case " $order " in *" $name "*) ;; *)
        echo "$name/: not in the order of the layers"
        fail=1
        ;;
    esac
done

rank=0
for folder in $order; do
    rank=$((rank + 1))
    for file in "$src/$folder"/*.h "$src/$folder"/*.cpp \
        "$src/$folder"/private/*.h "$src/$folder"/private/*.cpp; do
        [ -f "$file" ] || continue
        for name in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
            name=${name##*/}
            # A name also found here or further down is one this folder may use.
            allowed=0
            seen=0
            for f in $order; do
                seen=$((seen + 1))
                [ "$seen" -ge "$rank" ] || continue
                if holds "$f" "$name"; then
                    allowed=1
                    break
                fi
            done
            [ "$allowed" -eq 1 ] && continue
            owner=$(folderOf "$name")
            if [ -n "$owner" ]; then
                [ "$owner" = . ] && owner=top
                echo "${file#"$src"/}: includes $name of $owner"
                fail=1
            fi
        done
    done
done

[ "$fail" -eq 0 ] && echo "layers ok"
exit "$fail"
