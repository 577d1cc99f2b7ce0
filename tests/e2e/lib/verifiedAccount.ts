/** Registers and verifies an account at the devserver, as the account dialog would, and returns its sign-in. */
export async function verifiedAccount(api: string, fields: { email: string; password: string; displayName: string; handle?: string }) {
  const post = async (path: string, body: unknown) => {
    const reply = await fetch(`${api}${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
    if (!reply.ok) throw new Error(`${path}: ${reply.status} ${await reply.text()}`);
    return reply.json();
  };
  await post('/api/auth/register', { firstName: 'E', lastName: 'Test', ...fields });
  const mail = (await (await fetch(`${api}/__mail`)).json()) as Array<{ to: string; purpose: string; code: string }>;
  const code = mail.filter((m) => m.to === fields.email && m.purpose === 'verify').at(-1)?.code;
  await post('/api/auth/verify', { email: fields.email, code });
  return { email: fields.email, password: fields.password };
}
