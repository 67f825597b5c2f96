"""What a reverse engineer would know of a program, read from the compiler's DWARF.

llvm-dwarfdump's dump of a `-g` build becomes a recipe for DwarfRebuild (its format
is in tests/java/quor/cli/DwarfRebuild.java): every type, function, parameter, block
and variable the Java API can express. What it cannot express is left out and
listed: variables in registers or in location lists (at -O2), and blocks given as
lists of ranges.
"""

import re
import subprocess

DIE = re.compile(r"^0x([0-9a-f]+):(\s+)(DW_TAG_\w+|NULL)")
ATTRIBUTE = re.compile(r"^\s+(DW_AT_\w+)\s+\((.*)$")
ENCODINGS = {
    "DW_ATE_address": "ADDRESS",
    "DW_ATE_signed": "SIGNED",
    "DW_ATE_signed_char": "SIGNED_CHAR",
    "DW_ATE_unsigned": "UNSIGNED",
    "DW_ATE_unsigned_char": "UNSIGNED_CHAR",
    "DW_ATE_float": "FLOAT",
    "DW_ATE_boolean": "BOOLEAN",
}
# Qualifiers the API has no form of: a reference to one is one to its target.
TRANSPARENT = {"DW_TAG_volatile_type", "DW_TAG_restrict_type", "DW_TAG_atomic_type"}


class Die:
    def __init__(self, offset, depth, tag):
        self.offset, self.depth, self.tag = offset, depth, tag
        self.attributes = {}
        self.children = []
        self.parent = None

    def get(self, name, default=None):
        return self.attributes.get(name, default)

    def text(self, name):
        """A string attribute without its quotes."""
        value = self.get(name)
        return value[1:-1] if value and value.startswith('"') else value

    def ref(self, name):
        """The offset a reference attribute names, as the recipe's id."""
        value = self.get(name)
        match = re.match(r"0x([0-9a-f]+)", value or "")
        return match.group(1) if match else None


def parse(dump):
    dies, stack, last = {}, [], None
    for line in dump.splitlines():
        die = DIE.match(line)
        if die:
            depth = (len(die.group(2)) - 1) // 2
            while stack and stack[-1].depth >= depth:
                stack.pop()
            if die.group(3) == "NULL":
                last = None
                continue
            node = Die(die.group(1), depth, die.group(3))
            if stack:
                node.parent = stack[-1]
                stack[-1].children.append(node)
            dies[node.offset] = node
            stack.append(node)
            last = None
            continue
        attribute = ATTRIBUTE.match(line)
        if attribute and stack:
            last = attribute.group(1)
            stack[-1].attributes[last] = attribute.group(2)
        elif last and stack and line.strip():
            stack[-1].attributes[last] += "\n" + line.strip()
    for node in dies.values():
        for name, value in node.attributes.items():
            node.attributes[name] = value[:-1] if value.endswith(")") else value
    return dies


def number(text):
    return int(text, 0)


class Recipe:
    def __init__(self, dies):
        self.dies = dies
        self.lines = []
        self.inexpressible = {}  # function name -> names it cannot locate
        self.written = set()

    def origin(self, die, name):
        """An attribute of `die` or of what it is a concrete copy of."""
        seen = 0
        while die is not None and seen < 8:
            if name in die.attributes:
                return die
            die = self.dies.get(die.ref("DW_AT_abstract_origin") or die.ref("DW_AT_specification") or "")
            seen += 1
        return None

    def type_id(self, die):
        """The recipe id of the type `die` refers to ("-" for void)."""
        target = die.ref("DW_AT_type") if die is not None else None
        while target is not None and self.dies[target].tag in TRANSPARENT:
            target = self.dies[target].ref("DW_AT_type")
        if target is None:
            return "-"
        self.type(self.dies[target])
        return target

    def type(self, die):
        if die.offset in self.written:
            return
        self.written.add(die.offset)
        tag, name = die.tag, die.text("DW_AT_name") or ""
        size = number(die.get("DW_AT_byte_size", "0"))
        if tag == "DW_TAG_base_type":
            encoding = ENCODINGS.get(die.get("DW_AT_encoding"), "NONE")
            self.lines.append(["type", die.offset, "base", str(size), encoding, name])
        elif tag == "DW_TAG_pointer_type":
            self.lines.append(["type", die.offset, "pointer", self.type_id(die)])
        elif tag == "DW_TAG_const_type":
            self.lines.append(["type", die.offset, "const", self.type_id(die)])
        elif tag == "DW_TAG_typedef":
            self.lines.append(["type", die.offset, "typedef", self.type_id(die), name])
        elif tag in ("DW_TAG_structure_type", "DW_TAG_union_type", "DW_TAG_class_type"):
            kind = {"DW_TAG_structure_type": "STRUCT", "DW_TAG_union_type": "UNION"}.get(tag, "CLASS")
            self.lines.append(["type", die.offset, "struct", kind, str(size), name])
            for member in die.children:
                if member.tag == "DW_TAG_member" and "DW_AT_bit_size" not in member.attributes:
                    offset = number(member.get("DW_AT_data_member_location", "0"))
                    self.lines.append(["member", die.offset, self.type_id(member), str(offset),
                                       member.text("DW_AT_name") or ""])
        elif tag == "DW_TAG_enumeration_type":
            self.lines.append(["type", die.offset, "enum", str(size), name])
            for value in die.children:
                if value.tag == "DW_TAG_enumerator":
                    self.lines.append(["value", die.offset, str(number(value.get("DW_AT_const_value"))),
                                       value.text("DW_AT_name")])
        elif tag == "DW_TAG_array_type":
            element = self.type_id(die)
            ranges = [c for c in die.children if c.tag == "DW_TAG_subrange_type"]
            dims = []
            for r in ranges:
                if "DW_AT_count" in r.attributes:
                    dims.append(number(r.get("DW_AT_count")))
                elif "DW_AT_upper_bound" in r.attributes:
                    dims.append(number(r.get("DW_AT_upper_bound")) + 1)
                else:
                    dims.append(0)
            # An array of arrays, innermost first.
            inner = element
            for i, count in enumerate(reversed(dims or [0])):
                array_id = die.offset if i == len(dims or [0]) - 1 else f"{die.offset}_{i}"
                self.lines.append(["type", array_id, "array", inner, str(count)])
                inner = array_id
        elif tag == "DW_TAG_subroutine_type":
            self.lines.append(["type", die.offset, "function", self.type_id(die)])
            for p in die.children:
                if p.tag == "DW_TAG_formal_parameter":
                    self.lines.append(["parameter-type", die.offset, self.type_id(p)])
        else:  # an unspecified type, or one the API has no form of
            self.lines.append(["type", die.offset, "void"])

    def location(self, die):
        """The recipe's location of a variable, or None when it cannot be expressed."""
        value = die.get("DW_AT_location")
        if value is None:
            return None
        match = re.fullmatch(r"DW_OP_fbreg ([+-]?\d+)", value)
        if match:
            return "fb" + match.group(1)
        match = re.fullmatch(r"DW_OP_addr (0x[0-9a-f]+)", value)
        if match:
            return "addr" + match.group(1)
        return None

    def scope(self, function_name, parent_id, die):
        """The parameters, variables and blocks of a function or block."""
        for child in die.children:
            named = self.origin(child, "DW_AT_name")
            name = named.text("DW_AT_name") if named else ""
            typed = self.origin(child, "DW_AT_type")
            if child.tag in ("DW_TAG_formal_parameter", "DW_TAG_variable"):
                where = self.location(child)
                if where is None:
                    self.inexpressible.setdefault(function_name, set()).add(name)
                    if child.tag == "DW_TAG_variable":
                        continue
                    where = "-"
                kind = "param" if child.tag == "DW_TAG_formal_parameter" else "local"
                self.lines.append([kind, parent_id, self.type_id(typed), where, name])
            elif child.tag == "DW_TAG_lexical_block":
                low, high = child.get("DW_AT_low_pc"), child.get("DW_AT_high_pc")
                if low is None or high is None:  # ranges: not expressible; its names neither
                    self.inexpressible.setdefault(function_name, set()).update(self.names_in(child))
                    continue
                self.lines.append(["block", child.offset, parent_id, low, high])
                self.scope(function_name, child.offset, child)

    def names_in(self, die):
        names = set()
        for child in die.children:
            named = self.origin(child, "DW_AT_name")
            if named and child.tag in ("DW_TAG_variable", "DW_TAG_formal_parameter"):
                names.add(named.text("DW_AT_name"))
            names |= self.names_in(child)
        return names

    def build(self):
        units = [d for d in self.dies.values() if d.tag == "DW_TAG_compile_unit"]
        for unit in units:
            for die in unit.children:
                if die.tag == "DW_TAG_subprogram" and "DW_AT_low_pc" in die.attributes or (
                        die.tag == "DW_TAG_subprogram" and "DW_AT_ranges" in die.attributes):
                    self.function(die)
                elif die.tag == "DW_TAG_variable" and self.location(die):
                    named = self.origin(die, "DW_AT_name")
                    if named is None:
                        continue
                    external = "1" if self.origin(die, "DW_AT_external") else "0"
                    self.lines.append(["global", self.type_id(self.origin(die, "DW_AT_type")),
                                       self.location(die), external, named.text("DW_AT_name")])
        return self

    def function(self, die):
        named = self.origin(die, "DW_AT_name")
        if named is None:
            return
        name = named.text("DW_AT_name")
        external = "1" if self.origin(die, "DW_AT_external") else "0"
        prototyped = "1" if self.origin(die, "DW_AT_prototyped") else "0"
        ret = self.type_id(self.origin(die, "DW_AT_type"))
        if "DW_AT_low_pc" in die.attributes:
            self.lines.append(["function", die.offset, die.get("DW_AT_low_pc"), die.get("DW_AT_high_pc"),
                               external, prototyped, ret, name])
        else:
            ranges = re.findall(r"\[(0x[0-9a-f]+), (0x[0-9a-f]+)\)", die.get("DW_AT_ranges"))
            self.lines.append(["function", die.offset, ranges[0][0], ranges[0][1], external, prototyped,
                               ret, name])
            self.lines.append(["ranges", die.offset] + [x for r in ranges for x in r])
        self.scope(name, die.offset, die)

    def text(self):
        return "".join("\t".join(line) + "\n" for line in self.lines)


def recipe_of(dwarfdump, binary):
    dump = subprocess.run([dwarfdump, "--debug-info", binary], check=True, capture_output=True,
                          text=True, timeout=120).stdout
    return Recipe(parse(dump)).build()
