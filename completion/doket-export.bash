# bash completion for doket-export: its options, the values of --format,
# today for the dates, and file names for FILE and --output.
#
# The options, which of them take a value, and the --format values are read
# from `doket-export --help` of the program being completed, so they are
# always those it has. Needs nothing beyond bash.

# Prints the help's option lines as "NAME TAKES_VALUE VALUES": one line per
# name, e.g. "--format 1 ics text", "-h 0", "--help 0".
_doket_export_options() {
  "$1" --help 2>/dev/null | awk '
    /^Options:/ { in_options = 1; next }
    in_options && /^[^ ]/ { in_options = 0 }
    in_options && $1 ~ /^-/ {
      # An option with a value shows its type in capitals: "--from TEXT".
      takes = ($2 ~ /^[A-Z][A-Z0-9_]*(:|$)/) ? 1 : 0
      values = ""
      if (match($2, /\{[^}]*\}/)) {
        values = substr($2, RSTART + 1, RLENGTH - 2)
        gsub(",", " ", values)
      }
      count = split($1, names, ",")
      for (i = 1; i <= count; i++) print names[i], takes, values
    }'
}

# File names that start with $1, shown and quoted as file names.
_doket_export_files() {
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
  compopt -o filenames 2>/dev/null
  return 0
}

_doket_export() {
  local line=${COMP_LINE:0:COMP_POINT}
  # The word being completed and the one before it, split at blanks only:
  # "--format=t" stays one word whatever COMP_WORDBREAKS holds.
  local cur=${line##*[[:blank:]]}
  local before=${line%"$cur"}
  before=${before%"${before##*[![:blank:]]}"}
  local prev=${before##*[[:blank:]]}
  local program=${COMP_WORDS[0]}
  # A command typed as ~/bin/doket-export: bash expands the tilde only on running it.
  # shellcheck disable=SC2088
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}

  local options option value takes values
  options=$(_doket_export_options "$program")

  # The option whose value is being completed, and the value typed so far.
  option=""
  if [[ $cur == --*=* ]]; then
    option=${cur%%=*}
    value=${cur#*=}
  elif [[ $prev == -* && $prev != *=* ]]; then
    takes=$(awk -v name="$prev" '$1 == name { print $2 }' <<<"$options")
    if [[ $takes == 1 ]]; then
      option=$prev
      value=$cur
    fi
  fi

  COMPREPLY=()
  if [[ -n $option ]]; then
    values=$(awk -v name="$option" '$1 == name { $1 = $2 = ""; print }' <<<"$options")
    case $option in
      --output) _doket_export_files "$value" ;;
      --from | --to) mapfile -t COMPREPLY < <(compgen -W "today" -- "$value") ;;
      *) [[ -n $values ]] && mapfile -t COMPREPLY < <(compgen -W "$values" -- "$value") ;;
    esac
    # Where "=" breaks words, bash replaces only the text after it.
    if [[ $cur == --*=* && $COMP_WORDBREAKS != *=* ]]; then
      COMPREPLY=("${COMPREPLY[@]/#/$option=}")
    fi
    return 0
  fi

  if [[ $cur == -* ]]; then
    local names
    names=$(awk '{ print $1 }' <<<"$options")
    mapfile -t COMPREPLY < <(compgen -W "$names" -- "$cur")
    return 0
  fi
  _doket_export_files "$cur"
}

complete -F _doket_export doket-export
