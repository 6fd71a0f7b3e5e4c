#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: policy_table
short_description: Make an R5500 router's policy-route table equal to a file, or run Quick Set on it
description:
  - Runs C(brisel-cli) on the host where the task runs (usually the control node, with C(delegate_to=localhost)), which logs into
    the router over telnet, reads its policy table and sends only the deletes and writes that differ, then the commit.
  - With I(table), the router's table becomes the policy file I(table) (C(brisel-cli apply)).
  - With I(defaults), Quick Set runs with the provider file I(defaults) on the router's table (C(brisel-cli quickset)).
  - The password is handed to C(brisel-cli) in its environment or as a password file, never as an argument,
    so it shows neither in the process list nor in the task's output.
version_added: 1.0.0
author:
  - Korvex
extends_documentation_fragment:
  - korvex.brisel.connection
options:
  table:
    description:
      - The wanted policy table, a policy file on the host where the task runs.
      - Mutually exclusive with I(defaults); one of the two is required.
    type: path
  indexed:
    description: I(table) lines start with the policy index (C(12,8,192.168.7.0,...)), so gaps are kept.
    type: bool
    default: false
  defaults:
    description: The provider network file ("defaults.csv") for Quick Set, instead of I(table).
    type: path
  cnc_wan:
    description: Quick Set's WAN interface for CNC networks (1-4). Required with I(defaults).
    type: int
  telecom_wan:
    description: Quick Set's WAN interface for TeleCom networks (1-4). Required with I(defaults).
    type: int
  remove_unlisted:
    description: With I(defaults), also delete Quick Set's policies whose network the file no longer lists.
    type: bool
    default: false
  verify:
    description: Read back what the apply changed after the commit. C(false) passes C(--no-verify).
    type: bool
    default: true
notes:
  - Check mode runs C(--dry-run), which reads the router's table and sends nothing.
  - Diff mode returns the changed policies' lines (index first) as the router holds them before and after;
    it reads the router's table once more before the run, and after a real run that changed something.
  - A run of C(brisel-cli) that applies takes its lock per router, so two tasks never apply to the same router at once.
'''

EXAMPLES = r'''
- name: Apply the router's policy table
  korvex.brisel.policy_table:
    router: "{{ router_ip }}"
    password_file: /etc/brisel/pw
    table: "/etc/brisel/tables/{{ inventory_hostname }}.csv"
    indexed: true
  delegate_to: localhost

- name: Quick Set with the providers' networks
  korvex.brisel.policy_table:
    router: "{{ router_ip }}"
    password: "{{ vault_router_password }}"
    defaults: /etc/brisel/defaults.csv
    cnc_wan: 1
    telecom_wan: 2
    remove_unlisted: true
  delegate_to: localhost
'''

RETURN = r'''
command:
  description: The arguments brisel-cli ran with (never the password).
  returned: always
  type: list
  elements: str
exitCode:
  description: brisel-cli's exit code (0 done, 1 differences in check mode, 2-7 failures).
  returned: when brisel-cli printed its report
  type: int
result:
  description: C(applied), C(unchanged), C(incomplete), C(cancelled), C(stale), C(snapshot) or C(differs).
  returned: when not in check mode
  type: str
deleted:
  description: How many deletes the router confirmed.
  returned: when not in check mode
  type: int
written:
  description: How many writes the router confirmed.
  returned: when not in check mode
  type: int
unchanged:
  description: How many policies the router already held as they are.
  returned: after an apply that sent something
  type: int
verified:
  description:
    - C(true) when the read-back saw the router keep what the apply sent; C(false) with I(verify=false), where a
      commit the router answered and then dropped is not seen.
  returned: when I(result) is C(applied)
  type: bool
notSendable:
  description: The policies never sent because the router cannot take their fields.
  returned: when not in check mode
  type: list
  elements: dict
unconfirmed:
  description: The deletes and writes the next run would send, as in I(steps).
  returned: when not in check mode
  type: list
  elements: dict
undone:
  description: The changes that did not take, each with C(index), C(why), C(sent), C(router) and C(canAccept).
  returned: when not in check mode
  type: list
  elements: dict
steps:
  description: In check mode, the commands a run would send, each with C(action), C(command), C(index), C(policy).
  returned: in check mode
  type: list
  elements: dict
deletes:
  description: In check mode, how many deletes I(steps) holds.
  returned: in check mode
  type: int
writes:
  description: In check mode, how many writes I(steps) holds.
  returned: in check mode
  type: int
problems:
  description: "The flagged lines of I(table), each as C(FILE:LINE: what is wrong)."
  returned: when I(table) fails the line check
  type: list
  elements: str
error:
  description: brisel-cli's message on failure.
  returned: on failure
  type: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.korvex.brisel.plugins.module_utils.brisel_cli import (
    CONNECTION_ARGUMENT_SPEC, connection_arguments, failure, find_cli, policy_line, run_json, supported_options)


def job_arguments(module):
    params = module.params
    if params['table']:
        arguments = ['apply']
        if params['indexed']:
            arguments.append('--indexed')
        if module.check_mode:
            arguments.append('--dry-run')
        return arguments + ['--', params['table']]
    arguments = ['quickset']
    if module.check_mode:
        arguments.append('--dry-run')
    if params['remove_unlisted']:
        arguments.append('--remove-unlisted')
    return arguments + ['--cnc-wan', str(params['cnc_wan']), '--telecom-wan', str(params['telecom_wan']),
                        '--', params['defaults']]


def read_table(module, cli, base):
    """The router's table by index, for the diff."""
    rc, report, err = run_json(module, [cli] + base + ['show'])
    if rc != 0:
        module.fail_json(msg='cannot read the table for the diff: %s' % failure(rc, report, err), rc=rc,
                         command=[cli] + base + ['show'], **report)
    return dict((policy['index'], policy_line(policy)) for policy in report.get('policies', []))


def planned_table(before, steps):
    """The table a dry run's steps would leave."""
    after = dict(before)
    for step in steps:
        if step.get('action') == 'delete':
            after.pop(step['index'], None)
        elif step.get('action') == 'write':
            after[step['index']] = policy_line(step['policy'])
    return after


def table_diff(router, before, after):
    indices = sorted(index for index in set(before) | set(after) if before.get(index) != after.get(index))
    return dict(
        before=''.join(before[index] + '\n' for index in indices if index in before),
        after=''.join(after[index] + '\n' for index in indices if index in after),
        before_header='%s (policy table)' % router,
        after_header='%s (policy table)' % router)


def confirmed_changes(report):
    return report.get('deleted', 0) + report.get('written', 0)


def main():
    argument_spec = dict(CONNECTION_ARGUMENT_SPEC)
    argument_spec.update(
        table=dict(type='path'),
        indexed=dict(type='bool', default=False),
        defaults=dict(type='path'),
        cnc_wan=dict(type='int'),
        telecom_wan=dict(type='int'),
        remove_unlisted=dict(type='bool', default=False),
        verify=dict(type='bool', default=True),
    )
    module = AnsibleModule(
        argument_spec=argument_spec,
        mutually_exclusive=[('password', 'password_file'), ('table', 'defaults')],
        required_one_of=[('table', 'defaults')],
        required_together=[('defaults', 'cnc_wan', 'telecom_wan')],
        supports_check_mode=True,
    )
    params = module.params
    if params['remove_unlisted'] and not params['defaults']:
        module.fail_json(msg='remove_unlisted needs defaults (Quick Set)')
    if params['indexed'] and not params['table']:
        module.fail_json(msg='indexed applies to table only')

    cli = find_cli(module)
    base = connection_arguments(module, supported_options(module, cli))
    if not params['verify']:
        base.append('--no-verify')
    base.append('--json')

    before = read_table(module, cli, base) if module._diff else None
    command = [cli] + base + job_arguments(module)
    rc, report, err = run_json(module, command)
    for line in err.splitlines():
        if line.startswith('brisel-cli: warning'):
            module.warn(line[len('brisel-cli: '):])

    succeeded = rc == 0 or (module.check_mode and rc == 1)
    if not succeeded:
        module.fail_json(msg=failure(rc, report, err), rc=rc, command=command, stderr=err,
                         changed=confirmed_changes(report) > 0, **report)

    changed = rc == 1 if module.check_mode else confirmed_changes(report) > 0
    result = dict(report, changed=changed, command=command)
    if before is not None and changed:
        after = planned_table(before, report.get('steps', [])) if module.check_mode else read_table(module, cli, base)
        result['diff'] = table_diff(params['router'], before, after)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
