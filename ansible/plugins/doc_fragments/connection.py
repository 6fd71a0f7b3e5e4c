# -*- coding: utf-8 -*-
# The options every module of the collection passes to brisel-cli to reach
# and log into the router; each module adds its own after them.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  router:
    description: The router's address or host name.
    type: str
    required: true
  port:
    description: Its telnet port. Unset, C(brisel-cli) uses E(BRISEL_TELNET_PORT), else 23.
    type: int
  user:
    description: The user name. Unset, C(brisel-cli)'s default (C(korvex)).
    type: str
  password:
    description:
      - The password, handed to C(brisel-cli) in its environment. Mutually exclusive with I(password_file).
      - Without either, C(brisel-cli) takes E(BRISEL_PASSWORD) from the task's environment.
    type: str
  password_file:
    description: A file whose first line is the password (mode 0600), on the host where the task runs.
    type: path
  per_character:
    description:
      - C(true) types each command one character at a time, checking each echo; C(false) types each command in
        one write (C(--type-ahead)). Unset, C(brisel-cli)'s default.
      - The option passed is the one the installed C(brisel-cli --help) lists.
    type: bool
  cli:
    description: The C(brisel-cli) program. Unset, the one on E(PATH).
    type: path
'''
