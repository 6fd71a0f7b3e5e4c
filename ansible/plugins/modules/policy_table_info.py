#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: policy_table_info
short_description: Read an R5500 router's identity and policy-route table
description:
  - Runs C(brisel-cli show) on the host where the task runs (usually the control node, with C(delegate_to=localhost)) and returns the
    router's identity and its policy table, also as the facts C(brisel_identity) and C(brisel_policies).
  - Reads only; sends no change to the router.
version_added: 1.0.0
author:
  - Korvex
extends_documentation_fragment:
  - korvex.brisel.connection
'''

EXAMPLES = r'''
- name: Read the router's table
  korvex.brisel.policy_table_info:
    router: "{{ router_ip }}"
    password_file: /etc/brisel/pw
  delegate_to: localhost

- name: Show how many policies it holds
  ansible.builtin.debug:
    msg: "{{ brisel_identity.model }} holds {{ brisel_policies | length }} policies"
'''

RETURN = r'''
router:
  description: The router option.
  returned: success
  type: str
identity:
  description: C(model), C(firmware), C(macAddress), C(lanAddress) and C(lanMask), as the router reports them.
  returned: success
  type: dict
policies:
  description:
    - The table in index order. Each policy has C(index), C(protocol), C(protocolName), C(sourceAddress),
      C(sourceMask), C(portStart), C(portEnd), C(wan), C(destinationAddress) and C(destinationMask).
  returned: success
  type: list
  elements: dict
exitCode:
  description: brisel-cli's exit code.
  returned: when brisel-cli printed its report
  type: int
ansible_facts:
  description: C(brisel_identity) and C(brisel_policies), as I(identity) and I(policies).
  returned: success
  type: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.korvex.brisel.plugins.module_utils.brisel_cli import (
    CONNECTION_ARGUMENT_SPEC, connection_arguments, failure, find_cli, run_json, supported_options)


def main():
    module = AnsibleModule(
        argument_spec=dict(CONNECTION_ARGUMENT_SPEC),
        mutually_exclusive=[('password', 'password_file')],
        supports_check_mode=True,
    )
    cli = find_cli(module)
    command = [cli] + connection_arguments(module, supported_options(module, cli)) + ['--json', 'show']
    rc, report, err = run_json(module, command)
    if rc != 0:
        module.fail_json(msg=failure(rc, report, err), rc=rc, command=command, stderr=err, **report)
    facts = dict(brisel_identity=report.get('identity', {}), brisel_policies=report.get('policies', []))
    module.exit_json(changed=False, command=command, ansible_facts=facts, **report)


if __name__ == '__main__':
    main()
